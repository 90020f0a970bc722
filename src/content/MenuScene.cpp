#include "content/MenuScene.hpp"

#include <array>
#include <map>

#include "account/QVSessionApprover.hpp"
#include "account/Report.hpp"
#include "content/MenuFeatures.hpp"
#include "content/Popup.hpp"
#include "content/RoomControllerTemplate.hpp"
#include "content/UiKit.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/Texture.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "hud/OptionsSettings.hpp"
#include "launcher/LanguageFile.hpp"
#include "launcher/dil.hpp"
#include "launcher/textci.hpp"
#include "launcher/xmlReader.hpp"
#include "lobby/ConnectMenu.hpp"
#include "lobby/RoomParams.hpp"

namespace content {

using namespace engine;
using gui::TextAnchor;

namespace {

const Color kPanel(0.09f, 0.11f, 0.15f, 0.92f);
const Color kAccent(1.0f, 0.8f, 0.2f, 1);
const Color kMuted(0.35f, 0.37f, 0.42f, 1);

// Runs the lobby's refresh once its set-up is done (the scene's own "list rooms on open").
class RefreshOnOpen : public Component {
 public:
  Ref<ConnectMenu> menu;
  void Start() override {
    if (menu) menu->RefreshList();
  }
};

// One "< value >" selector row.
ui::Text* Selector(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, float x,
                   float y, const std::function<void(int)>& step, float valueWidth = 120) {
  // Lays the row out from x: caption at 0, left arrow at 122, value at 150, right arrow 2 past the
  // value. With x = 12 and the default width the right arrow covers 284 to 310, inside the
  // 330-wide panels. The value label starts empty and is left for the component behind it to fill.
  kit::Label(scene, parent, name + "Caption", caption, x, y, 120, 26, 14, TextAnchor::MiddleLeft, kAccent);
  // Each arrow stores its own copy of step, as the caller's function object is a temporary that
  // ends with the call. The argument is a direction, -1 or +1, not a new value, and no limits are
  // applied here.
  kit::Button(scene, parent, name + "Left", "<", x + 122, y, 26, 26, [step] { step(-1); });
  auto& value = kit::Label(scene, parent, name + "Value", "", x + 150, y, valueWidth, 26, 15, TextAnchor::MiddleCenter);
  kit::Button(scene, parent, name + "Right", ">", x + 152 + valueWidth, y, 26, 26, [step] { step(+1); });
  // Points at the label just created, so it is never null and callers dereference it at once to
  // make a Ref.
  return &value;
}

// Every label under `t` built from the menu dictionary gets a `textci` with its key, so that it
// follows the menu language when that changes. Texts are matched in the language the scene was
// built in; where two keys share a text they share it in both languages.
void KeyLabels(Transform& t, const std::map<std::string, int>& keys) {
  if (auto* text = t.gameObject().GetComponent<ui::Text>())
    if (auto it = keys.find(text->text); it != keys.end() && !t.gameObject().GetComponent<textci>())
      t.gameObject().AddComponent<textci>().sayi = it->second;
  for (Transform* child : t.children()) KeyLabels(*child, keys);
}

// The lobby's seven languages as each writes its own name, in the lobby's order.
const std::array<std::string, 7> kLanguageNames{"English",  "Türkçe",  "Deutsch", "Русский",
                                                "Français", "Svenska", "العربية"};
// The stored setting that carries the menu's language choice across the lobby's restarts.
constexpr const char* kMenuLanguageKey = "MenuLanguage";

// Steps the language selector, wrapping past either end, and makes the menu dictionary follow:
// "Deutsch" shows the German labels, every other language the English ones (the dictionary has
// these two).
void StepLanguage(ConnectMenu& menu, int d) {
  const int n = static_cast<int>(menu.languagesName.size());
  const int target = ((menu.selectedLanguages + d) % n + n) % n;
  if (target != menu.selectedLanguages) menu.ChangeLanguage(target - menu.selectedLanguages);
  App& app = menu.app();
  app.prefs.SetInt(kMenuLanguageKey, menu.selectedLanguages);
  const int choice = menu.selectedLanguages == 2 ? 1 : 2;
  if (app.prefs.GetInt(dil::kChoiceKey, 0) != choice) app.prefs.SetInt(dil::kChoiceKey, choice);
  for (textci* label : app.FindObjectsOfType<textci>()) label->Apply();
  // Hidden pages apply theirs when they show (textci applies on enable).
}

// After the lobby's set-up (which starts at the first language every time): the language the player
// chose before, e.g. before a match.
class RestoreLanguage : public Component {
 public:
  Ref<ConnectMenu> menu;
  void Start() override {
    if (!menu || !app().prefs.HasKey(kMenuLanguageKey)) return;
    const int stored = app().prefs.GetInt(kMenuLanguageKey, 0);
    if (stored > 0 && stored < static_cast<int>(menu->languagesName.size()))
      StepLanguage(*menu, stored - menu->selectedLanguages);
  }
};

// The way out of the menu: the EXIT button and Escape ask "Quit the game?" in the popup, whose QUIT
// ends the program and whose close box (or Escape again) keeps playing. Escape closes what lies on
// top first: a popup, then an open shop or leaderboard page. A text field being edited keeps its
// Escape (the keyboard reads as up for the rest of the game then).
class MenuEscape : public Component {
 public:
  static void AskToQuit() {
    App& app = App::Current();
    Quorvel::Report::Run(
        "Quit", "Quit the game?", "QUIT", Quorvel::Report::IconSprite::NONE, [&app] { app.Quit(); }, 1, false);
  }
  void Update() override {
    if (!app().input.GetKeyDown(KeyCode::Escape)) return;
    if (Quorvel::Report* popup = Quorvel::Report::Instance(); popup && popup->shown()) {
      popup->OnPressedExit();
      return;
    }
    for (const char* page : {"ShopPage", "LeaderboardPage"})
      if (GameObject* o = app().Find(page); o && o->activeSelf()) {
        o->SetActive(false);
        return;
      }
    AskToQuit();
  }
};

}  // namespace

void RegisterRoomRowTemplate(App& app) {
  app.templates.Register(kRoomRowTemplate, [](GameObject& root) {
    Scene& scene = root.scene();
    root.SetLayer(ui::kUILayer);
    auto& rt = ui::RectTransform::Of(root);
    // Anchor and pivot at the top left make the row's position count from the list's upper left
    // corner. Its 600 units are the full width of the server list.
    rt.SetAnchors({0, 1}, {0, 1});
    rt.SetPivot({0, 1});
    rt.SetSizeDelta({600, 26});
    root.AddComponent<ui::Image>().color = Color(0.16f, 0.2f, 0.27f, 1);
    auto& params = root.AddComponent<RoomParams>();
    // The Button is on the row's root object, which makes the row itself the button and not one of
    // its labels.
    params.button = Ref<ui::Button>(root.AddComponent<ui::Button>());
    Transform& t = root.transform();
    // The x offsets 8, 240, 320, 400 and 530 match the column headings in BuildMenuScene; the two
    // sets must be changed together.
    params.labelServer = Ref<ui::Text>(kit::Label(scene, t, "Server", "", 8, 0, 230, 26, 14));
    params.labelMode = Ref<ui::Text>(kit::Label(scene, t, "Mode", "", 240, 0, 80, 26, 14));
    params.labelPlayers = Ref<ui::Text>(kit::Label(scene, t, "Players", "", 320, 0, 80, 26, 14));
    params.labelMap = Ref<ui::Text>(kit::Label(scene, t, "Map", "", 400, 0, 120, 26, 14));
    params.labelPing = Ref<ui::Text>(kit::Label(scene, t, "Ping", "", 530, 0, 60, 26, 14));
  });
}

void BuildMenuScene(Scene& scene, const MenuSettings& settings) {
  App& app = scene.app();
  RegisterRoomRowTemplate(app);
  RegisterRoomControllerTemplate(app);
  kit::AddGuiStyles(scene);

  GameObject& cam = scene.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>();

  // The lobby's object: ConnectMenu with its options component, language reader and click source.
  GameObject& lobby = scene.CreateObject("ConnectMenu");
  auto& menu = lobby.AddComponent<ConnectMenu>();
  auto& options = lobby.AddComponent<OptionsSettings>();
  lobby.AddComponent<xmlReader>().dictonary = LoadLanguageFile();
  lobby.AddComponent<AudioSource>();
  auto& music = lobby.AddComponent<AudioSource>();
  menu.MainThemeOnly = Ref<AudioSource>(music);
  menu.ClickSong = AudioClip::Click();
  menu.availableMaps = settings.maps;
  menu.selectedRegion = settings.region;
  menu.fullScreen = settings.fullScreen;
  menu.prefabAvailableRoom = kRoomRowTemplate;
  menu.roomControllerPrefab = kRoomControllerTemplate;
  menu.GrenadeSpotPrefab = kGrenadeSpotTemplate;
  menu.background = Texture2D::Solid("lobbyBackground", 4, 4, Color(0.04f, 0.05f, 0.08f, 0.96f));
  menu.defaultMapPreview = Texture2D::Solid("defaultMapPreview", 4, 4, Color(0.25f, 0.3f, 0.35f, 1));
  Ref<ConnectMenu> m(menu);

  // ---- the canvas ----
  GameObject& canvas = kit::Canvas(scene, "MenuCanvas");
  kit::Fill(scene, canvas.transform(), "Background").AddComponent<ui::Image>().color = Color(0.05f, 0.07f, 0.1f, 1);
  Transform& root = canvas.transform();
  kit::Label(scene, root, "Title", dil::dilSecici(8), 20, 8, 300, 40, 30, TextAnchor::MiddleLeft, kAccent);

  // Left: the player.
  Transform& left = kit::Panel(scene, root, "PlayerPanel", 16, 60, 330, 230, kPanel).transform();
  kit::Label(scene, left, "NameCaption", dil::dilSecici(14), 12, 10, 300, 24, 15, TextAnchor::MiddleLeft, kAccent);
  auto& name = kit::Field(scene, left, "InputName", 12, 38, 306, 28, 24);
  name.onEndEdit.AddListener([m](const std::string& text) {
    if (m) m->ChangeName(text);
  });
  menu.inputName = Ref<ui::InputField>(name);
  menu.languagesName = kLanguageNames;
  menu.labelLanguage = Ref<ui::Text>(*Selector(scene, left, "Language", "Language", 12, 80, [m](int d) {
    if (m) StepLanguage(*m, d);
  }));
  menu.labelCountry = Ref<ui::Text>(*Selector(scene, left, "Country", "Country", 12, 114, [m](int d) {
    if (m) m->ChangeCountry(d);
  }));
  kit::Label(scene, left, "QualityCaption", dil::dilSecici(21), 12, 150, 300, 24, 15, TextAnchor::MiddleLeft, kAccent);
  options.toggleLow = Ref<ui::Toggle>(kit::Toggle(scene, left, "Low", dil::dilSecici(22), 12, 180));
  options.toggleMedium = Ref<ui::Toggle>(kit::Toggle(scene, left, "Medium", dil::dilSecici(23), 112, 180));
  options.toggleHigh = Ref<ui::Toggle>(kit::Toggle(scene, left, "High", dil::dilSecici(24), 212, 180));
  auto& qualities = left.gameObject().AddComponent<ui::ToggleGroup>();  // one quality at a time
  for (ui::Toggle* t : {options.toggleLow.get(), options.toggleMedium.get(), options.toggleHigh.get()})
    t->SetGroup(&qualities);

  // Left, below: the room to create.
  Transform& create = kit::Panel(scene, root, "CreatePanel", 16, 300, 330, 246, kPanel).transform();
  kit::Label(scene, create, "CreateCaption", dil::dilSecici(35), 12, 6, 300, 26, 16, TextAnchor::MiddleLeft, kAccent);
  auto& serverName = kit::Field(scene, create, "InputServerName", 12, 34, 306, 26, 13);
  serverName.onEndEdit.AddListener([m](const std::string& text) {
    if (m) m->ChangeRoomName(text);
  });
  menu.inputServerName = Ref<ui::InputField>(serverName);
  menu.labelPlayerLimit = Ref<ui::Text>(*Selector(scene, create, "PlayerLimit", dil::dilSecici(39), 12, 66, [m](int d) {
    if (m) m->ChangePlayerLimit(d);
  }));
  menu.labelMode = Ref<ui::Text>(*Selector(scene, create, "Mode", dil::dilSecici(33), 12, 96, [m](int d) {
    if (m) m->ChangeGameMode(d);
  }));
  menu.labelMap = Ref<ui::Text>(*Selector(scene, create, "Map", dil::dilSecici(34), 12, 126, [m](int d) {
    if (m) m->ChangeMap(d);
  }));
  menu.labelPrivate = Ref<ui::Text>(*Selector(scene, create, "Private", "Private", 12, 156, [m](int d) {
    if (m) m->ChangePrivate(d);
  }));
  GameObject& ffa = kit::Element(scene, create, "FFALimit", 12, 186, 306, 26);
  menu.gameObjectFFALimit = Ref<GameObject>(ffa);
  GameObject& ffaRow = kit::Element(scene, ffa.transform(), "KillLimitRow", 0, 0, 306, 26);
  menu.labelFFALimit = Ref<ui::Text>(*Selector(scene, ffaRow.transform(), "KillLimit", "Kill limit", 0, 0, [m](int d) {
    if (m) m->ChangeFFALimit(d);
  }));
  kit::Button(scene, create, "Create", dil::dilSecici(37), 12, 214, 306, 28, [m] {
    if (m) m->OnCreate();
  });
  menu.imageMapPreview =
      Ref<ui::Image>(kit::Panel(scene, root, "MapPreview", 360, 470, 140, 76, Color(0.25f, 0.3f, 0.35f, 1)));

  // Right: the room browser.
  Transform& browser = kit::Panel(scene, root, "BrowserPanel", 360, 60, 624, 400, kPanel).transform();
  menu.labelServerListHeader = Ref<ui::Text>(
      kit::Label(scene, browser, "Header", dil::dilSecici(31), 12, 6, 600, 26, 15, TextAnchor::MiddleLeft, kAccent));
  GameObject& list = kit::Element(scene, browser, "ServerList", 12, 36, 600, 290);
  menu.serverListParent = &list.transform();
  list.AddComponent<kit::VerticalStack>();
  // The list's first child stays when it is rebuilt: the column headings.
  Transform& heads = kit::Element(scene, list.transform(), "Columns", 0, 0, 600, 24).transform();
  kit::Label(scene, heads, "Server", dil::dilSecici(32), 8, 0, 230, 24, 13, TextAnchor::MiddleLeft, kMuted);
  kit::Label(scene, heads, "Mode", dil::dilSecici(33), 240, 0, 80, 24, 13, TextAnchor::MiddleLeft, kMuted);
  kit::Label(scene, heads, "Players", "Players", 320, 0, 80, 24, 13, TextAnchor::MiddleLeft, kMuted);
  kit::Label(scene, heads, "Map", dil::dilSecici(34), 400, 0, 120, 24, 13, TextAnchor::MiddleLeft, kMuted);
  kit::Label(scene, heads, "Ping", "Ping", 530, 0, 60, 24, 13, TextAnchor::MiddleLeft, kMuted);
  kit::Button(scene, browser, "Refresh", dil::dilSecici(36), 12, 334, 140, 28, [m] {
    if (m) m->RefreshList();
  });
  kit::Button(scene, browser, "Connect", dil::dilSecici(30), 160, 334, 140, 28, [m] {
    if (m) m->ConnectByList();
  });
  kit::Button(scene, browser, "QuickPlay", dil::dilSecici(2), 308, 334, 140, 28, [m] {
    if (m) m->SearchRoomFinder();
  });
  auto& byName = kit::Field(scene, browser, "InputRoomName", 12, 366, 360, 28, 19);
  Ref<ui::InputField> byNameRef(byName);
  kit::Button(scene, browser, "ConnectByName", dil::dilSecici(0), 380, 366, 232, 28, [m, byNameRef] {
    if (m && byNameRef) m->ConnectByName(byNameRef->text());
  });

  if (settings.refreshOnOpen) lobby.AddComponent<RefreshOnOpen>().menu = m;
  scene.CreateObject("SessionApprover").AddComponent<Quorvel::QVSessionApprover>();
  // The account features (coins, daily gift, shop, leaderboard, adverts) last: their pages lie
  // over the lobby's panels.
  AddMenuFeatures(scene, root);
  auto& exit = kit::Button(
      scene, root, "Exit", dil::dilSecici(38), 940, 10, 54, 36, [] { MenuEscape::AskToQuit(); },
      Color(0.55f, 0.2f, 0.2f, 1));
  if (Transform* caption = exit.transform().Find("Text")) caption->gameObject().GetComponent<ui::Text>()->fontSize = 10;
  lobby.AddComponent<MenuEscape>();
  AddPopup(scene);
  std::map<std::string, int> keys;
  const dil& dictionary = app.Global<dil>();
  const int language = dil::MenuLanguage(app.prefs, app.device.systemLanguage());
  for (const auto& [key, text] : dictionary.sozluk[static_cast<size_t>(language)]) keys.emplace(text, key);
  KeyLabels(root, keys);
  lobby.AddComponent<RestoreLanguage>().menu = m;
}

}  // namespace content
