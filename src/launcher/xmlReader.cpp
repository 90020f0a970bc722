/*
 * Turns an XML language file into one key-to-text map per language, then copies the map of the
 * current language into the label fields. Awake or Start has Reader pass the file's text to
 * ParseLanguages, which walks the document and lets ReadLanguage fill one map at a time. Update
 * calls Refresh, so a new currentLanguage takes effect at the next Update without any other call.
 * KeyNames and kFields are parallel tables: one index gives both a key and the field that receives
 * its text.
 */
#include "launcher/xmlReader.hpp"

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "engine/App.hpp"

namespace {

// The node after `node` in document order within `root`'s subtree, or null. Iterative, so that a
// deeply nested file cannot exhaust the stack.
pugi::xml_node NextInDocument(pugi::xml_node node, const pugi::xml_node& root) {
  if (node.first_child()) return node.first_child();
  // Climbs until an ancestor has a next sibling. Stopping at root keeps the walk from running on
  // into root's own siblings, and a root without children ends it at once.
  while (node && node != root) {
    if (node.next_sibling()) return node.next_sibling();
    node = node.parent();
  }
  return {};
}

// The text of every character-data node below `element`, in document order.
std::string InnerText(const pugi::xml_node& element) {
  std::string out;
  // Starting and ending at the element itself limits the walk to its descendants. Text inside
  // nested tags is joined in: "a<i>b</i>c" gives "abc".
  for (pugi::xml_node n = NextInDocument(element, element); n; n = NextInDocument(n, element)) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
  }
  return out;
}

// Reads the children of one "language" element into `obj`; false (with `error`) at a key it
// already holds.
bool ReadLanguage(const pugi::xml_node& language, size_t index, xmlReader::Language& obj, std::string& error) {
  const auto& keys = xmlReader::KeyNames();
  for (pugi::xml_node child = language.first_child(); child; child = child.next_sibling()) {
    // Comments and loose text between the entries are passed over here. An element whose name
    // matches no key falls through the loop below and is ignored without an error.
    if (child.type() != pugi::node_element) continue;
    for (const std::string& key : keys) {
      if (key != child.name()) continue;
      // emplace leaves an existing entry alone, so at a repeated key the first text stays in obj
      // and the false result stops the reading.
      if (!obj.emplace(key, InnerText(child)).second) {
        error = "xmlReader: key \"" + key + "\" repeated in language " + std::to_string(index) +
                "; the language file was read only up to it";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

const std::array<std::string, xmlReader::kKeyCount>& xmlReader::KeyNames() {
  // Built once, on the first call, and shared from then on. Index 0 is "Name" and index i is
  // "button<i>", so the last one, 110, is "button110".
  static const std::array<std::string, kKeyCount> names = [] {
    std::array<std::string, kKeyCount> n;
    n[0] = "Name";
    for (int i = 1; i < kKeyCount; ++i) n[i] = "button" + std::to_string(i);
    return n;
  }();
  return names;
}

// The order must match KeyNames(), and Label also relies on entry n being button n. A new label
// needs a field, a larger kKeyCount and an entry here; a forgotten entry still compiles but leaves
// a null member pointer at the end, which Refresh would then use.
const std::array<std::string xmlReader::*, xmlReader::kKeyCount> xmlReader::kFields = {
    &xmlReader::languageName, &xmlReader::button1,   &xmlReader::button2,   &xmlReader::button3,
    &xmlReader::button4,      &xmlReader::button5,   &xmlReader::button6,   &xmlReader::button7,
    &xmlReader::button8,      &xmlReader::button9,   &xmlReader::button10,  &xmlReader::button11,
    &xmlReader::button12,     &xmlReader::button13,  &xmlReader::button14,  &xmlReader::button15,
    &xmlReader::button16,     &xmlReader::button17,  &xmlReader::button18,  &xmlReader::button19,
    &xmlReader::button20,     &xmlReader::button21,  &xmlReader::button22,  &xmlReader::button23,
    &xmlReader::button24,     &xmlReader::button25,  &xmlReader::button26,  &xmlReader::button27,
    &xmlReader::button28,     &xmlReader::button29,  &xmlReader::button30,  &xmlReader::button31,
    &xmlReader::button32,     &xmlReader::button33,  &xmlReader::button34,  &xmlReader::button35,
    &xmlReader::button36,     &xmlReader::button37,  &xmlReader::button38,  &xmlReader::button39,
    &xmlReader::button40,     &xmlReader::button41,  &xmlReader::button42,  &xmlReader::button43,
    &xmlReader::button44,     &xmlReader::button45,  &xmlReader::button46,  &xmlReader::button47,
    &xmlReader::button48,     &xmlReader::button49,  &xmlReader::button50,  &xmlReader::button51,
    &xmlReader::button52,     &xmlReader::button53,  &xmlReader::button54,  &xmlReader::button55,
    &xmlReader::button56,     &xmlReader::button57,  &xmlReader::button58,  &xmlReader::button59,
    &xmlReader::button60,     &xmlReader::button61,  &xmlReader::button62,  &xmlReader::button63,
    &xmlReader::button64,     &xmlReader::button65,  &xmlReader::button66,  &xmlReader::button67,
    &xmlReader::button68,     &xmlReader::button69,  &xmlReader::button70,  &xmlReader::button71,
    &xmlReader::button72,     &xmlReader::button73,  &xmlReader::button74,  &xmlReader::button75,
    &xmlReader::button76,     &xmlReader::button77,  &xmlReader::button78,  &xmlReader::button79,
    &xmlReader::button80,     &xmlReader::button81,  &xmlReader::button82,  &xmlReader::button83,
    &xmlReader::button84,     &xmlReader::button85,  &xmlReader::button86,  &xmlReader::button87,
    &xmlReader::button88,     &xmlReader::button89,  &xmlReader::button90,  &xmlReader::button91,
    &xmlReader::button92,     &xmlReader::button93,  &xmlReader::button94,  &xmlReader::button95,
    &xmlReader::button96,     &xmlReader::button97,  &xmlReader::button98,  &xmlReader::button99,
    &xmlReader::button100,    &xmlReader::button101, &xmlReader::button102, &xmlReader::button103,
    &xmlReader::button104,    &xmlReader::button105, &xmlReader::button106, &xmlReader::button107,
    &xmlReader::button108,    &xmlReader::button109, &xmlReader::button110,
};

std::string xmlReader::ParseLanguages(const std::string& text, std::vector<Language>& out, Language& obj) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    // A broken file yields no languages at all, not the part before the fault.
    return std::string("xmlReader: the language file is not well-formed XML (") + parsed.description() + " at offset " +
           std::to_string(parsed.offset) + ")";
  }
  std::string error;
  // The walk covers the whole document, so "language" elements are found at any depth, whatever
  // the elements around them are called.
  for (pugi::xml_node n = NextInDocument(doc, doc); n; n = NextInDocument(n, doc)) {
    if (n.type() != pugi::node_element || std::string_view(n.name()) != "language") continue;
    // The same map is reused for each language; without clearing it, the keys of the previous one
    // would count as repeated.
    obj.clear();
    // out.size() is the zero-based index of the language being read, the same number that
    // currentLanguage would use for it. A failing language is not appended.
    if (!ReadLanguage(n, out.size(), obj, error)) return error;
    out.push_back(obj);
  }
  return {};
}

void xmlReader::Reader() {
  // Set before the file is tested, so that an attempt without a file counts as the one read too.
  read_ = true;
  if (!dictonary) {
    app().log.Error("xmlReader: no language file is set");
    return;
  }
  // ParseLanguages appends, so a second call would add the same languages again. After an error,
  // the languages read before it stay selectable.
  const std::string error = ParseLanguages(dictonary->text, languages, obj);
  if (!error.empty()) app().log.Error(error);
}

void xmlReader::Refresh() {
  // With two languages, 0 and 1 pass, while -1 and 2 leave every field as it was.
  if (currentLanguage < 0 || static_cast<size_t>(currentLanguage) >= languages.size()) {
    // The flag is needed besides the index: reportedIndex_ starts at -1, so a first
    // currentLanguage of -1 would otherwise look as if it had been logged already.
    if (!reported_ || reportedIndex_ != currentLanguage) {
      app().log.Error("xmlReader: currentLanguage " + std::to_string(currentLanguage) + " is out of range (" +
                      std::to_string(languages.size()) + " languages); the labels keep their texts");
      reported_ = true;
      reportedIndex_ = currentLanguage;
    }
    return;
  }
  // A valid index re-arms the report, so going back to the same bad index later is logged again.
  reported_ = false;
  const Language& language = languages[static_cast<size_t>(currentLanguage)];
  const auto& keys = KeyNames();
  for (int i = 0; i < kKeyCount; ++i) {
    auto it = language.find(keys[i]);
    if (it != language.end()) this->*kFields[i] = it->second;
  }
}

// Objects built by a scene or template builder are awoken after the builder has set the file;
// one created outside a build gets its file after Awake, so reading waits for Start then.
void xmlReader::Awake() {
  if (dictonary) Reader();
}

void xmlReader::Start() {
  if (!read_) Reader();
}

void xmlReader::Update() { Refresh(); }

const std::string& xmlReader::Label(int n) const {
  // The function returns a reference, so the empty text must outlive the call.
  static const std::string empty;
  // Index 0 is refused because that entry is languageName, not a button.
  if (n < 1 || n >= kKeyCount) return empty;
  return this->*kFields[n];
}
