/*
 * Builds the menu's account side: the coin count, daily gift, shop, leaderboard, adverts, sign-in
 * corner and outside links. AddMenuFeatures is the way in; it creates the components that do the
 * work, lays out the widgets and stores handles to them in the components' fields. The shop and
 * leaderboard are pages built in full but hidden, and the top-bar buttons show them and then ask
 * their component to fill them. Click handlers hold Ref handles and test them before use, since
 * the object behind one may be gone by the time of the click. A start page set on the App is
 * opened by a small component once the scene runs.
 */
#include "content/MenuFeatures.hpp"

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "account/DailyGift.hpp"
#include "account/IAPHandler.hpp"
#include "account/LadderUser.hpp"
#include "account/QVCustomWeapon.hpp"
#include "account/QVLeaderboard.hpp"
#include "account/QVMenuFeatures.hpp"
#include "account/QVShop.hpp"
#include "account/SkinRenderer.hpp"
#include "ads/ReklamScript.hpp"
#include "content/Assets.hpp"
#include "content/UiKit.hpp"
#include "engine/App.hpp"
#include "engine/Texture.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Draggable.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "launcher/dil.hpp"

namespace content {

using namespace engine;
using gui::TextAnchor;

namespace {

const Color kPanel(0.09f, 0.11f, 0.15f, 1);
const Color kAccent(1.0f, 0.8f, 0.2f, 1);
const Color kMuted(0.55f, 0.58f, 0.64f, 1);
const Color kTab(0.16f, 0.2f, 0.27f, 1);
const Color kGold(1.0f, 0.8f, 0.15f, 1);

// Shared by the list spacing, the column headings and the row template, whose rows are 2 shorter
// so that a gap shows between them.
constexpr float kRowHeight = 26;

// Lays its children out top-down, one row each (the leaderboard lists; the first child is the
// heading).
class StackRows : public Component {
 public:
  float rowHeight = kRowHeight;
  // Runs every frame, so rows added, removed or hidden later close up by themselves. An inactive
  // child takes no space: with a heading, a hidden row and a visible row, the visible one lands at
  // 26, not 52.
  void LateUpdate() override {
    float y = 0;
    for (Transform* child : transform().children()) {
      if (!child->gameObject().activeSelf()) continue;
      // Anchored y grows upward, so going down the list means negative values.
      ui::RectTransform::Of(child->gameObject()).SetAnchoredPosition({0, -y});
      y += rowHeight;
    }
  }
};

// Opens the start page once the menu's features have started (the gift when it is ready).
class OpenStartPage : public Component {
 public:
  // Returning false means "ask again next frame".
  std::function<bool()> open;  // true once done
  void Update() override {
    // Switching itself off is what makes the opening happen once; otherwise the page would come
    // back each frame after being closed.
    if (open && open()) SetEnabled(false);
  }
};

// A missing, malformed or non-object file gives an empty object, so callers fall back to their
// defaults and need no error path.
nlohmann::json ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const auto j = nlohmann::json::parse(text.str(), nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

// A value of another type counts as missing.
std::string Str(const nlohmann::json& j, const char* key, const std::string& fallback = "") {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

// Any other text, "bottom" included, gives the bottom position.
platform::AdPosition Position(const std::string& text) {
  using P = platform::AdPosition;
  if (text == "top") return P::Top;
  if (text == "topLeft") return P::TopLeft;
  if (text == "topRight") return P::TopRight;
  if (text == "bottomLeft") return P::BottomLeft;
  if (text == "bottomRight") return P::BottomRight;
  if (text == "center") return P::Center;
  return P::Bottom;
}

std::shared_ptr<const Sprite> SolidSprite(const std::string& name, Color c) {
  return Sprite::Of(Texture2D::Solid(name, 8, 8, c), name);
}

// Relies on the button's first child carrying its Text, as with the kit's buttons; there is no
// check, so nothing may be placed before that child.
ui::Text& Caption(ui::Button& b) {
  return *b.gameObject().transform().children().front()->gameObject().GetComponent<ui::Text>();
}

// A full-page overlay with a heading and a close button; hidden until opened.
GameObject& Page(Scene& scene, Transform& parent, const std::string& name, const std::string& title) {
  auto& page = kit::Panel(scene, parent, name, 16, 52, 968, 494, kPanel);
  Transform& p = page.transform();
  kit::Label(scene, p, "Title", title, 16, 8, 400, 32, 22, TextAnchor::MiddleLeft, kAccent);
  // The close handler belongs to a child of the page, so it holds a Ref to the page and tests it.
  Ref<GameObject> self(page.gameObject());
  kit::Button(
      scene, p, "Close", "X", 928, 8, 30, 30,
      [self] {
        if (self) self->SetActive(false);
      },
      Color(0.78f, 0.2f, 0.2f, 1));
  page.gameObject().SetActive(false);
  return page.gameObject();
}

// A rifle drawn on the canvas from its three tinted parts (body, stock and grip, magazine) and a
// barrel; the SkinRenderer on it takes the skin's view materials.
Quorvel::SkinRenderer& RiflePreview(Scene& scene, Transform& parent, const std::string& key) {
  // The barrel is steel on every skin: it lies outside the tinted model.
  kit::Panel(scene, parent, "Barrel", 150 + 376, 40 + 76, 140, 16, Color(0.15f, 0.15f, 0.17f, 1));
  // The barrel above is a sibling of this element, so its place repeats this origin: 150 + 376 =
  // 526 across and 40 + 76 = 116 down. The body ends at 120 + 260 = 380 inside the element, a
  // 4-unit overlap with the barrel. Moving the rifle means moving the barrel by the same amount.
  GameObject& rifle = kit::Element(scene, parent, "Rifle_" + key, 150, 40, 520, 200);
  Transform& r = rifle.transform();
  kit::Panel(scene, r, "Body", 120, 60, 260, 56, Color::gray());
  kit::Panel(scene, r, "Stock", 0, 66, 130, 44, Color::gray());
  kit::Panel(scene, r, "Magazine", 250, 112, 44, 80, Color::gray());
  auto& skin = rifle.AddComponent<Quorvel::SkinRenderer>();
  // Three material slots (body, stock and grip, magazine): a skin with three materials fits.
  auto bare = std::make_shared<Quorvel::SkinMaterial>();
  bare->name = "bare";
  bare->color = Color::gray();
  // All three slots share one grey material object, so a change to it would show on every part.
  skin.SetMaterials({bare, bare, bare});
  return skin;
}

// `iap` must be alive here: its price fields are filled through it without a check. The shop page
// is only laid out; the caller decides when to show it.
Quorvel::QVShop& BuildShop(Scene& scene, Transform& root, GameObject& shopPage, Ref<Quorvel::IAPHandler> iap) {
  Transform& page = shopPage.transform();
  GameObject& shopObject = scene.CreateObject("QVShop");
  // Parented to the root and not to the page, so hiding the page does not deactivate the shop
  // component.
  shopObject.transform().SetParent(&root, false);
  auto& weapon = shopObject.AddComponent<Quorvel::QVCustomWeapon>();
  auto& shop = shopObject.AddComponent<Quorvel::QVShop>();

  // Tabs: 0 the coin page, 1 the weapon page.
  GameObject& coinPage = kit::Element(scene, page, "CoinPage", 16, 90, 936, 390);
  // Takes the same rectangle as the coin page, so only one of the two should be active at a time.
  GameObject& weaponPage = kit::Element(scene, page, "WeaponPage", 16, 90, 936, 390);
  auto& coinTab = kit::Button(scene, page, "CoinTab", dil::dilSecici(40), 600, 48, 150, 32, {}, kTab);
  auto& weaponTab = kit::Button(scene, page, "WeaponTab", dil::dilSecici(41), 440, 48, 150, 32, {}, kTab);
  // The order of these two calls sets the tab indices. On screen the order is the reverse: the
  // weapon tab is at x 440, left of the coin tab at 600.
  shop.tabs.push_back({Ref<GameObject>(coinPage), Ref<ui::Button>(coinTab)});
  shop.tabs.push_back({Ref<GameObject>(weaponPage), Ref<ui::Button>(weaponTab)});
  coinPage.SetActive(false);

  // The weapon page: rifle tabs on the left, the preview with its selector and buttons.
  Transform& wp = weaponPage.transform();
  const char* keys[] = {"ak47", "aug", "famas", "m4a1"};
  for (int i = 0; i < 4; ++i) {
    const std::string key = keys[i];
    // The button lies 3 units inside this frame on every side, so an active frame shows as a
    // border. For the third rifle, i = 2, the frame starts at 6 + 92 = 98 and the button at 101.
    auto& frame = kit::Panel(scene, wp, "Frame_" + key, 0, 6 + i * 46.0f, 128, 40, kAccent);
    auto& button = kit::Button(scene, wp, "Tab_" + key,
                               key == "m4a1"   ? "M4A1"
                               : key == "ak47" ? "AK47"
                               : key == "aug"  ? "AUG"
                                               : "FAMAS",
                               3, 9 + i * 46.0f, 122, 34, {}, kTab);
    // The four rifles' pages share one rectangle and are told apart only by which is active.
    GameObject& skinPage = kit::Element(scene, wp, "Page_" + key, 140, 0, 796, 300);
    Quorvel::SkinRenderer& preview = RiflePreview(scene, skinPage.transform(), key);
    // A drag across the rifle turns it: the shop turns the page of the tab shown.
    Ref<Quorvel::QVShop> shopRef(shop);
    // Only the horizontal part of the drag is passed on; vertical movement has no effect.
    preview.gameObject().AddComponent<ui::Draggable>().onDrag.AddListener([shopRef](engine::Vector2 d) {
      if (shopRef) shopRef->OnDrag(d.x);
    });
    // The key given here is also the tab's name below, and both lists grow in the order of `keys`.
    // Keep them in step when adding a rifle.
    weapon.weaponClasses.push_back({key, Ref<Quorvel::SkinRenderer>(preview), nullptr});
    Quorvel::SkinTab tab;
    tab.gameObject = Ref<GameObject>(skinPage);
    tab.button = Ref<ui::Button>(button);
    tab.name = key;
    tab.gameObjectFrame = Ref<GameObject>(frame.gameObject());
    shop.skinTabs.push_back(tab);
    // Every rifle page and frame starts hidden; nothing in this function selects one.
    skinPage.SetActive(false);
    frame.gameObject().SetActive(false);
  }
  // Lies on the weapon page itself, outside the rifles' own pages, so the name label, arrows and
  // buttons below serve all four.
  shop.labelWeapon = Ref<ui::Text>(
      kit::Label(scene, wp, "WeaponName", "", 140, 250, 796, 34, 22, TextAnchor::MiddleCenter, Color(1, 1, 1, 1)));
  shop.btnLeft = Ref<ui::Button>(kit::Button(scene, wp, "Left", "<", 330, 300, 50, 40, {}));
  shop.btnRight = Ref<ui::Button>(kit::Button(scene, wp, "Right", ">", 700, 300, 50, 40, {}));
  auto& buy = kit::Button(scene, wp, "Purchase", "BUY", 440, 300, 200, 40, {}, Color(0.2f, 0.6f, 0.3f, 1));
  shop.btnPurchase = Ref<ui::Button>(buy);
  // The price is written into the purchase button's own caption, replacing "BUY".
  shop.labelPrice = Ref<ui::Text>(Caption(buy));
  // Has the very rectangle of the purchase button, so the two are alternatives for one place.
  shop.btnEquip = Ref<ui::Button>(kit::Button(scene, wp, "Equip", "EQUIP", 440, 300, 200, 40, {}));

  // The coin page: the store's six products with their prices.
  Transform& cp = coinPage.transform();
  struct Offer {
    const char* id;
    const char* title;
  };
  // The ids are passed to BuyProduct unchanged, so they must match the store's product ids.
  const Offer offers[] = {{"premium", "PREMIUM"},   {"coin_500", "500 VC"},   {"coin_1100", "1100 VC"},
                          {"coin_2500", "2500 VC"}, {"coin_5800", "5800 VC"}, {"coin_8500", "8500 VC"}};
  // Runs parallel to `offers`: "premium" belongs to price_01 and "coin_8500" to price_06.
  // Reordering one list alone would put prices on the wrong cards.
  Ref<ui::Text>* prices[] = {&iap->price_01, &iap->price_02, &iap->price_03,
                             &iap->price_04, &iap->price_05, &iap->price_06};
  for (int i = 0; i < 6; ++i) {
    // Three cards a row: i = 4 is column 1 of row 1, at x = 20 + 305 = 325 and y = 20 + 170 = 190.
    // Cards of 290 x 150 leave gaps of 15 and 20.
    const float x = 20 + (i % 3) * 305.0f, y = 20 + (i / 3) * 170.0f;
    Transform& card = kit::Panel(scene, cp, std::string("Offer_") + offers[i].id, x, y, 290, 150, kTab).transform();
    kit::Panel(scene, card, "Coin", 16, 20, 40, 40, kGold);
    kit::Label(scene, card, "Title", offers[i].title, 70, 18, 210, 44, 24, TextAnchor::MiddleLeft, kAccent);
    const std::string id = offers[i].id;
    // The caption "..." stands until a price is written, as the price label is this button's
    // caption.
    auto& b = kit::Button(scene, card, "Buy", "...", 16, 90, 258, 44, [iap, id] {
      if (iap) iap->BuyProduct(id);
    });
    *prices[i] = Ref<ui::Text>(Caption(b));
  }

  // Blocks the page while a purchase runs.
  auto& overlay = kit::Panel(scene, page, "Overlay", 0, 0, 968, 494, Color(0, 0, 0, 0.6f));
  kit::Label(scene, overlay.transform(), "Wait", "Please wait...", 0, 220, 968, 40, 22, TextAnchor::MiddleCenter);
  // The overlay is as large as the page, 968 x 494, and so covers the tabs and the close button
  // too. It starts hidden and is handed to the shop to switch.
  shop.overlay = Ref<GameObject>(overlay.gameObject());
  overlay.gameObject().SetActive(false);
  return shop;
}

void BuildLeaderboard(Scene& scene, GameObject& lbPage, Quorvel::QVLeaderboard& board) {
  Transform& page = lbPage.transform();
  // Builds one list and returns its two results through the references: the container that rows go
  // into, and the separate row for the local player.
  auto list = [&](const std::string& name, const std::string& title, float x, Transform*& parent,
                  Ref<Quorvel::LadderUser>& local) {
    kit::Label(scene, page, name + "Title", title, x, 48, 460, 28, 18, TextAnchor::MiddleLeft, kAccent);
    GameObject& container = kit::Element(scene, page, name, x, 80, 460, 340);
    // The heading made next must be the container's first child, since rows are placed in child
    // order.
    container.AddComponent<StackRows>();
    Transform& heads = kit::Element(scene, container.transform(), "Columns", 0, 0, 460, kRowHeight).transform();
    kit::Label(scene, heads, "Rank", dil::dilSecici(26), 34, 0, 90, kRowHeight, 13, TextAnchor::MiddleLeft, kMuted);
    kit::Label(scene, heads, "Name", dil::dilSecici(27), 130, 0, 220, kRowHeight, 13, TextAnchor::MiddleLeft, kMuted);
    kit::Label(scene, heads, "Score", dil::dilSecici(28), 360, 0, 90, kRowHeight, 13, TextAnchor::MiddleRight, kMuted);
    parent = &container.transform();
    // Parented to the page and not to the container, so StackRows leaves it alone. The container
    // ends at 80 + 340 = 420, and this row stands below it at 440.
    GameObject* own = scene.app().templates.Instantiate(kLadderUserTemplate, {}, {}, &page);
    // Without the template the list itself still works, as `parent` is already set; only the local
    // player's row is left unset.
    if (!own) return;
    auto& rt = ui::RectTransform::Of(*own);
    rt.SetAnchoredPosition({x, -440});
    // Relies on the template putting an Image on the row's root object.
    own->GetComponent<ui::Image>()->color = Color(0.25f, 0.22f, 0.1f, 1);
    local = Ref<Quorvel::LadderUser>(own->GetComponent<Quorvel::LadderUser>());
    own->SetActive(false);
  };
  // Two columns of 460: the first ends at 16 + 460 = 476 and the second at 492 + 460 = 952, which
  // leaves 16 between them and at the page's right edge.
  list("Monthly", "Monthly", 16, board.monthlyParent, board.localMonth);
  list("Top", "All Time", 492, board.topParent, board.localTop);
  // The size is read before the new entry is added, so gold, silver and bronze get 0, 1 and 2.
  for (Color c : {Color(1.0f, 0.84f, 0.0f, 1), Color(0.75f, 0.75f, 0.78f, 1), Color(0.8f, 0.5f, 0.2f, 1)})
    board.rankIcons.push_back({SolidSprite("rank", c), static_cast<int>(board.rankIcons.size())});
  board.privateIcon = SolidSprite("rankPrivate", Color(0.3f, 0.33f, 0.38f, 1));
}

}  // namespace

void AddAdverts(Scene& scene) {
  // Without this file the ids are empty, the test and child-directed switches are off, and the
  // banner goes to the bottom.
  const auto j = ReadJson(AssetsFolder() / "ads" / "ads.json");
  auto& ads = scene.CreateObject("ReklamScript").AddComponent<Quorvel::ReklamScript>();
  ads.bannerID = Str(j, "bannerID");
  ads.interstitialID = Str(j, "interstitialID");
  ads.rewardedVideoID = Str(j, "rewardedVideoID");
  // Unlike Str, value() uses its default only for an absent key; a value that is not a boolean
  // throws.
  ads.testMod = j.value("testMod", false);
  ads.testDeviceID = Str(j, "testDeviceID");
  ads.testRewardedVideoID = Str(j, "testRewardedVideoID");
  ads.cocuklaraYonelikReklamGoster = j.value("childDirected", false);
  ads.bannerPozisyonu = Position(Str(j, "bannerPosition", "bottom"));
}

// The function registered here runs for each row instantiated and captures nothing, so it depends
// on no particular scene.
void RegisterLadderUserTemplate(App& app) {
  app.templates.Register(kLadderUserTemplate, [](GameObject& row) {
    Scene& scene = row.scene();
    row.SetLayer(ui::kUILayer);
    auto& rt = ui::RectTransform::Of(row);
    // With anchors and pivot at the top left, the anchored position is the distance between the
    // parent's and the row's top-left corners. StackRows and the local player's row count on this.
    rt.SetAnchors({0, 1}, {0, 1});
    rt.SetPivot({0, 1});
    rt.SetSizeDelta({460, kRowHeight - 2});
    row.AddComponent<ui::Image>().color = kTab;
    auto& user = row.AddComponent<Quorvel::LadderUser>();
    Transform& t = row.transform();
    // The texts after this icon start at 34, 130 and 360 like the column headings in
    // BuildLeaderboard; change both together.
    user.imgRank = Ref<ui::Image>(kit::Panel(scene, t, "Icon", 6, 3, 18, 18, Color(1, 1, 1, 1)));
    user.labelRank = Ref<ui::Text>(kit::Label(scene, t, "Rank", "", 34, 0, 90, kRowHeight - 2, 14));
    user.labelName = Ref<ui::Text>(kit::Label(scene, t, "Name", "", 130, 0, 220, kRowHeight - 2, 14));
    user.labelScore = Ref<ui::Text>(
        kit::Label(scene, t, "Score", "", 360, 0, 90, kRowHeight - 2, 14, TextAnchor::MiddleRight, kAccent));
  });
}

void AddMenuFeatures(Scene& scene, Transform& root) {
  App& app = scene.app();
  // Must come before BuildLeaderboard, which instantiates this template for the local player's
  // rows.
  RegisterLadderUserTemplate(app);
  AddAdverts(scene);

  // ---- the account corner ----
  GameObject& featuresObject = scene.CreateObject("QVMenuFeatures");
  auto& features = featuresObject.AddComponent<Quorvel::QVMenuFeatures>();
  const auto links = ReadJson(AssetsFolder() / "client" / "links.json");
  // Filled by position, so the order here must follow the order of the fields. A link absent from
  // the file becomes an empty string.
  features.links = {Str(links, "moreGames"), Str(links, "storePage"), Str(links, "appId"), Str(links, "discord"),
                    Str(links, "facebook")};
  Ref<Quorvel::QVMenuFeatures> f(features);

  // Top bar: coins, the daily gift, the shop, the leaderboard, the rewarded advert.
  kit::Panel(scene, root, "CoinIcon", 300, 16, 24, 24, kGold);
  features.labelCoin =
      Ref<ui::Text>(kit::Label(scene, root, "Coins", "0", 330, 10, 86, 36, 20, TextAnchor::MiddleLeft, kAccent));

  auto& giftButton =
      kit::Button(scene, root, "DailyGift", dil::dilSecici(17), 420, 10, 100, 36, {}, Color(0.55f, 0.3f, 0.7f, 1));
  Caption(giftButton).fontSize = 13;
  // The gift component sits on the button's own object, and the button is made without a click
  // handler here.
  auto& gift = giftButton.gameObject().AddComponent<Quorvel::DailyGift>();
  gift.btnDefault = Ref<ui::Button>(giftButton);
  gift.labelTime =
      Ref<ui::Text>(kit::Label(scene, root, "GiftTime", "", 522, 10, 78, 36, 14, TextAnchor::MiddleCenter, kAccent));

  // Bottom right: the sign-in button or the name tag, and the outside links.
  Transform& corner = kit::Element(scene, root, "AccountCorner", 512, 466, 472, 62).transform();
  auto& signIn = kit::Button(scene, corner, "SignIn", "SIGN IN", 0, 0, 160, 28, [f] {
    if (f) f->OnPressedSignIn();
  });
  features.signInButton = Ref<GameObject>(signIn.gameObject());
  auto& tag = kit::Panel(scene, corner, "NameTag", 0, 0, 160, 28, kTab);
  features.nickName = Ref<ui::Text>(
      kit::Label(scene, tag.transform(), "NickName", "", 8, 0, 150, 28, 14, TextAnchor::MiddleLeft, kAccent));
  features.nameTag = Ref<GameObject>(tag.gameObject());
  // The name tag lies over the sign-in button, in the same rectangle, so the corner starts out
  // showing the button.
  tag.gameObject().SetActive(false);
  kit::Button(
      scene, corner, "Achievements", "ACHIEVEMENTS", 166, 0, 150, 28,
      [f] {
        if (f) f->OnPressedAchievements();
      },
      kTab);
  float x = 0;
  // Adds one link button and moves on by 118, the 112 width and a gap of 6. The four start at 0,
  // 118, 236 and 354, and the last ends at 466, inside the corner's 472.
  auto link = [&](const std::string& name, const std::string& caption, void (Quorvel::QVMenuFeatures::*fn)()) {
    auto& b = kit::Button(
        scene, corner, name, caption, x, 34, 112, 28,
        [f, fn] {
          // Calls the captured member function on the object behind the handle, so one handler
          // body serves all four links.
          if (f) ((*f).*fn)();
        },
        kTab);
    Caption(b).fontSize = 12;
    x += 118;
  };
  link("RateUs", dil::dilSecici(5), &Quorvel::QVMenuFeatures::OnPressedRateUs);
  link("MoreGames", dil::dilSecici(6), &Quorvel::QVMenuFeatures::OnPressedMoreGames);
  link("Discord", "DISCORD", &Quorvel::QVMenuFeatures::OnDiscord);
  link("Facebook", "FACEBOOK", &Quorvel::QVMenuFeatures::OnFacebook);

  // Both pages are made before their top-bar buttons, whose handlers capture handles to them.
  GameObject& shopPage = Page(scene, root, "ShopPage", dil::dilSecici(7));
  GameObject& lbPage = Page(scene, root, "LeaderboardPage", dil::dilSecici(25));

  // Has to exist before BuildShop, which stores the price captions in its fields.
  GameObject& iapObject = scene.CreateObject("IAPHandler");
  auto& iap = iapObject.AddComponent<Quorvel::IAPHandler>();
  Ref<Quorvel::QVShop> shop(BuildShop(scene, root, shopPage, Ref<Quorvel::IAPHandler>(iap)));
  Ref<GameObject> shopRef(shopPage);
  kit::Button(scene, root, "Shop", dil::dilSecici(7), 604, 10, 80, 36, [shopRef, shop] {
    if (!shopRef) return;
    // The page is activated before the shop fills it, and it opens on the weapons whichever tab
    // was shown last.
    shopRef->SetActive(true);
    if (shop) shop->ShowWeapon();
  });

  // The leaderboard's component stays active while its page is hidden.
  GameObject& boardObject = scene.CreateObject("QVLeaderboard");
  boardObject.transform().SetParent(&root, false);
  auto& board = boardObject.AddComponent<Quorvel::QVLeaderboard>();
  // The board gets the template's name, the same one registered above, and not an object.
  board.prefabLadderUser = kLadderUserTemplate;
  BuildLeaderboard(scene, lbPage, board);
  Ref<GameObject> lbRef(lbPage);
  Ref<Quorvel::QVLeaderboard> boardRef(board);
  kit::Button(scene, root, "Leaderboard", dil::dilSecici(4), 690, 10, 130, 36, [lbRef, boardRef] {
    if (!lbRef) return;
    // Both lists are asked for on each opening, not only the first.
    lbRef->SetActive(true);
    if (boardRef) {
      boardRef->ListMonth();
      boardRef->ListTop();
    }
  });
  // Read once while the menu is built; when it is empty no opener is created.
  const std::string start = app.Global<MenuStartPage>().page;
  if (!start.empty()) {
    auto& opener = scene.CreateObject("OpenStartPage").AddComponent<OpenStartPage>();
    Ref<Quorvel::DailyGift> giftRef(gift);
    // Returns true when the target no longer exists, so that the opener stops instead of trying
    // forever. An unknown page name also returns true and opens nothing.
    opener.open = [start, shopRef, shop, lbRef, boardRef, giftRef]() {
      if (start == "shop" || start == "coins") {
        if (!shopRef || !shop) return true;
        shopRef->SetActive(true);
        // "shop" leads to the weapon tab and "coins" to the coin tab of the same page.
        start == "shop" ? shop->ShowWeapon() : shop->ShowCoin();
      } else if (start == "leaderboard") {
        if (!lbRef || !boardRef) return true;
        lbRef->SetActive(true);
        boardRef->ListMonth();
        boardRef->ListTop();
      } else if (start == "gift") {
        if (!giftRef) return true;
        // The one case that waits: the opener asks again each frame until the gift is ready.
        if (!giftRef->Ready()) return false;
        giftRef->BtnDailyGift();
      }
      return true;
    };
  }
  // The handler calls a static function, so it needs no handle to the advert object made by
  // AddAdverts.
  kit::Button(
      scene, root, "WatchAds", dil::dilSecici(18), 826, 10, 110, 36, [] { Quorvel::ReklamScript::reklamgoster(); },
      Color(0.2f, 0.55f, 0.35f, 1));
}

}  // namespace content
