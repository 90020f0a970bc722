// RoomUI's set-up and the construction of the HUD canvas: every element with its name, sprite,
// colour, anchors, pivot, size and position, in the order the elements draw.
#include "hud/RoomUI.hpp"

#include <cmath>
#include <string>

#include "account/Bridge.hpp"
#include "engine/App.hpp"
#include "engine/Screen.hpp"
#include "engine/gui/GUISkin.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/GraphicRaycaster.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Outline.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "launcher/xmlReader.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;
namespace gui = engine::gui;

namespace {

const Color kYellow{1, 0.92156863f, 0.015686275f, 1};
const Color kRed{1, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};
// White with zero alpha rather than black: an element given this colour is invisible, and raising
// the alpha alone brings up its sprite untinted.
const Color kClear{1, 1, 1, 0};

// The placement of one element: anchors min = max, pivot, size, and the world (screen) position.
struct Place {
  Vector2 anchor;
  Vector2 pivot;
  Vector2 size;
  // Where the pivot lands, in pixels with y counted upwards from the bottom edge. Pivot (0, 0)
  // puts the element's lower left corner here, pivot (0.5, 1) the middle of its top edge.
  Vector2 position;
};

// Both anchors are the same point, so the size delta is the element's full size. The position goes
// last because it is a world position of the pivot, which must be settled along with the anchors
// and size before it is placed.
void Apply(GameObject& o, const Place& p) {
  auto& rt = ui::RectTransform::Of(o);
  rt.SetAnchors(p.anchor, p.anchor);
  rt.SetPivot(p.pivot);
  rt.SetSizeDelta(p.size);
  o.transform().SetPosition(Vector3(p.position.x, p.position.y, 0));
}

// A new element at the origin under the canvas.
GameObject& Element(GameObject& canvas, const std::string& name) {
  GameObject& o = engine::App::Current().CreateObject(name);
  o.transform().SetParent(&canvas.transform(), true);
  o.transform().SetPosition(Vector3::zero());
  // The result is dropped on purpose: the call is made so that even an element without any
  // graphic, such as the crosshair root, has its rect transform.
  ui::RectTransform::Of(o);
  return o;
}

// Each call adds a new last child of the canvas, so the order of the calls is the drawing order.
// The game object owns the image; callers keep only its address.
ui::Image& AddImage(GameObject& canvas, const std::string& name, const RoomUI::SpritePtr& sprite, Color color,
                    const Place& place) {
  GameObject& o = Element(canvas, name);
  auto& image = o.AddComponent<ui::Image>();
  image.sprite = sprite;
  image.color = color;
  Apply(o, place);
  return image;
}

// Leaves the text unplaced at the origin; the caller must give it a size and position afterwards.
ui::Text& AddText(GameObject& canvas, const std::string& name, std::shared_ptr<const gui::Font> font, int size,
                  Color color, std::string text, gui::TextAnchor alignment) {
  GameObject& o = Element(canvas, name);
  auto& t = o.AddComponent<ui::Text>();
  t.font = std::move(font);
  t.fontSize = size;
  t.color = color;
  t.text = std::move(text);
  t.alignment = alignment;
  return t;
}

// A copy of a whole element (its components and children), renamed and put under the canvas.
GameObject& CopyElement(GameObject& source, GameObject& canvas, const std::string& name) {
  // The clone starts without a parent, is reset to the origin and then joins the canvas, so a
  // caller has to set its position after this call. Font, size, anchors and pivot carry over from
  // the source.
  GameObject& copy = source.Clone(name, nullptr);
  copy.transform().SetPosition(Vector3::zero());
  copy.transform().SetRotation(engine::Quaternion::identity());
  copy.transform().SetParent(&canvas.transform(), true);
  return copy;
}

}  // namespace

void RoomUI::Start() {
  diffuseSound = false;
  engine::App& app = Component::app();
  xml = GetComponent<xmlReader>();
  // Language 0 is used when no choice has been stored.
  if (xml) xml->currentLanguage = app.prefs.HasKey(languagesPrefsName) ? app.prefs.GetInt(languagesPrefsName) : 0;
  rc = GetComponent<RoomController>();
  const GameSettings& gs = GameSettings::Get();
  // Negative limits become 0 before the cast: -1 converted to size_t would ask for an enormous
  // list.
  actionReports.assign(static_cast<size_t>(std::max(gs.actionReportsLimit, 0)), {});
  actionWeaponsReports.assign(static_cast<size_t>(std::max(gs.actionWeaponReportsLimit, 0)), {});
  chatMessages.assign(static_cast<size_t>(std::max(gs.chatMessagesLimit, 0)), {});
  InitializeGUI();
}

// Callers subtract this from the y of elements at the top, which moves them down to leave room for
// the banner.
float RoomUI::BannerOffset() const { return Quorvel::Bridge::Get().fullbanner ? kBannerOffset : 0; }

void RoomUI::InitializeGUI() {
  engine::App& app = Component::app();
  const GameSettings& gs = GameSettings::Get();
  const int W = app.screen.width(), H = app.screen.height();
  // Halves are taken in whole numbers before the conversion, so a height of 721 gives 360, not
  // 360.5.
  const float hw = static_cast<float>(W / 2), hh = static_cast<float>(H / 2);  // integer halves
  const float b = BannerOffset();
  // Without a skin the font stays null and the texts are still created.
  std::shared_ptr<const gui::Font> skinFont = gs.guiSkin ? gs.guiSkin->font : nullptr;
  const int reportSize = gs.actionReportStyle.fontSize;

  // Step 1: the overlay canvas.
  GameObject& canvas = app.CreateObject("Canvas");
  mainCanvas = &canvas.AddComponent<ui::Canvas>();
  mainCanvas->renderMode = ui::RenderMode::ScreenSpaceOverlay;
  mainCanvas->pixelPerfect = true;
  auto& scaler = canvas.AddComponent<ui::CanvasScaler>();
  // At scale 1 a canvas unit is a screen pixel, which the pixel arithmetic below relies on.
  scaler.scaleFactor = 1;
  scaler.referencePixelsPerUnit = 100;
  canvas.AddComponent<ui::GraphicRaycaster>();
  const engine::Rect pixels = mainCanvas->pixelRect();
  const float Wc = pixels.width, Hc = pixels.height;

  // Step 2: the flash overlay over the whole canvas.
  {
    // Made first, so it lies beneath the HUD elements that follow. Its visibility is governed by
    // the group's alpha, which starts at 0; since it spans the whole screen, it must not block
    // raycasts or it would swallow the touches meant for the controls.
    GameObject& o = Element(canvas, wire::scene::FlashBang);
    FlashImage = &o.AddComponent<ui::Image>();
    FlashCanvas = &o.AddComponent<ui::CanvasGroup>();
    FlashCanvas->alpha = 0;
    FlashCanvas->interactable = false;
    FlashCanvas->blocksRaycasts = false;
    FlashCanvas->ignoreParentGroups = false;
    auto& rt = ui::RectTransform::Of(o);
    // Anchors at opposite corners with zero offsets stretch the element over the canvas at
    // whatever size that has, unlike the fixed sizes Apply sets.
    rt.SetAnchors({0, 0}, {1, 1});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});
    rt.SetPivot({0.5f, 0.5f});
  }

  // Step 3: round and bomb bars.
  const Color none = kWhite;
  // The pivot is the middle of the top edge. On a 1280 by 720 screen without a banner the bar
  // hangs from (625, 711) and covers x 365 to 885 and y 676 to 711.
  roundHow =
      &AddImage(canvas, "RoundIcon", roundTexture, none, {{0.5f, 1}, {0.5f, 1}, {520, 35}, {hw - 15, H - 9 - b}});
  BombBorderI =
      &AddImage(canvas, "BombBorder", BombBorder, kYellow, {{0.5f, 0}, {0.5f, 1}, {291, 15}, {hw, hh * 0.75f}});
  // The pivot is on the left edge, so changing the width extends the bar to the right only. The
  // border starts at hw - 145.5 and this at hw - 141, an inset of 4.5; the same inset on the right
  // leaves 282 of the border's 291 for a full bar.
  BombI = &AddImage(canvas, "BombI", Bomb, kYellow, {{0.5f, 0}, {0, 1}, {4, 7.5f}, {hw - 141, hh * 0.75f - 3.5f}});
  roundBomb = &AddImage(canvas, "BombRound", roundBombTexture, none,
                        {{0.5f, 1}, {0.5f, 1}, {520, 57}, {hw - 15, (H - 36) - b}});
  // Created after the bomb round bar so that the icon draws on top of it.
  roundBombIcon =
      &AddImage(canvas, "BombRoundIcon", C4Icon, none, {{0.5f, 1}, {0.5f, 1}, {65, 50}, {hw - 15, (H - 30) - b}});
  roundHowFFA =
      &AddImage(canvas, "FFARound", roundFFATexture, none, {{0.5f, 1}, {0.5f, 1}, {520, 57}, {hw - 15, H + 2.4f}});
  // Only the bomb progress pair starts inactive; the other round images stay active until
  // something else switches them.
  BombBorderI->gameObject().SetActive(false);
  BombI->gameObject().SetActive(false);

  // Step 4: timer, scores and status texts.
  using gui::TextAnchor;
  auto placeText = [](ui::Text& t, const Place& p) { Apply(t.gameObject(), p); };
  roundTimeText = &AddText(canvas, "RoundTimeText", skinFont, 26, kRed, "00:00", TextAnchor::UpperCenter);
  placeText(*roundTimeText, {{0.5f, 1}, {0.5f, 1}, {100, 50}, {hw, (H - 10) - b}});
  roundCounterScoreText = &AddText(canvas, "RoundCounterScoreText", skinFont, 26, kWhite, "", TextAnchor::UpperCenter);
  placeText(*roundCounterScoreText, {{0.5f, 1}, {0.5f, 1}, {60, 35}, {hw - 108, H - 10 - b}});
  roundTerorScoreText = &AddText(canvas, "RoundTerorScoreText", skinFont, 26, kWhite, "", TextAnchor::UpperCenter);
  placeText(*roundTerorScoreText, {{0.5f, 1}, {0.5f, 1}, {60, 35}, {hw + 133, H - 10 - b}});
  // Text alignment and pivot agree on the lower left corner, so that corner stays put while the
  // number of digits changes.
  HPText = &AddText(canvas, "HPText", skinFont, 29, kWhite, "", TextAnchor::LowerLeft);
  placeText(*HPText, {{0, 0}, {0, 0}, {100, 50}, {62, 11}});
  cashText = &AddText(canvas, "CashText", skinFont, 29, kWhite, "", TextAnchor::LowerLeft);
  placeText(*cashText, {{0, 0}, {0, 0}, {200, 50}, {253, 10}});
  // The kill text only serves as the template of "KilledShowText": default anchors and pivot, not moved.
  KillText = &AddText(canvas, "KillText", gs.KillFont, 50, kWhite, "", TextAnchor::UpperCenter);
  ui::RectTransform::Of(KillText->gameObject()).SetSizeDelta({hw, static_cast<float>(H) / 8.5f});

  // Step 5: pop-up texts made as copies.
  {
    // The copy takes over the cash text's font, size and pivot; only its place differs, 22 pixels
    // right of and 25 above the original at (253, 10).
    GameObject& o = CopyElement(cashText->gameObject(), canvas, "AddMoreCashText");
    addMoreCashText = o.GetComponent<ui::Text>();
    o.transform().SetPosition({275, 35, 0});
  }
  {
    GameObject& o = CopyElement(KillText->gameObject(), canvas, "KilledShowText");
    killedShowText = o.GetComponent<ui::Text>();
    // The outline is added to the copy alone, so the template stays plain.
    KilledOut = &o.AddComponent<ui::Outline>();
    KilledOut->effectDistance = {1.5f, -1.5f};
    killedShowText->fontStyle = gui::FontStyle::Italic;
    // Replaces the template's default anchors and pivot. At 1280 by 720 the box is 640 wide and
    // about 85 high, with its top edge at 360 * 1.7 = 612.
    Apply(o, {{0.5f, 1}, {0.5f, 1}, {hw, static_cast<float>(H) / 8.5f}, {hw, hh * 1.7f}});
  }

  // Step 6: the weapon and ammunition line.
  weaponAndAmmoText = &AddText(canvas, "WeaponAndAmmo", skinFont, 22, gs.HUDColor, "", TextAnchor::LowerRight);
  placeText(*weaponAndAmmoText, {{1, 0}, {1, 0}, {350, 50}, {Wc - 10, 10}});

  // Step 7: the crosshair, eight bars under one root; bars 0-3 outline bars 4-7.
  crosshairRoot = &Element(canvas, "CrosshairRoot");
  struct Bar {
    bool dark;
    Vector2 size;
    float rotation;
  };
  // Each bar pivots on the middle of its lower end, so rotation 0 points up, 180 down, 90 left and
  // -90 right. Bar 0 is 3.5 by 9 under bar 4 of 2.5 by 8, which leaves a dark edge of 0.5 on both
  // sides and 1 at the outer tip. The dark bars must come first or they would cover the coloured
  // ones.
  static constexpr Bar kBars[8] = {{true, {3.5f, 9}, 0},   {true, {3.5f, 9.5f}, 180}, {true, {4, 9.5f}, 90},
                                   {true, {4, 9.5f}, -90}, {false, {2.5f, 8}, 0},     {false, {2.5f, 8.5f}, 180},
                                   {false, {2, 8.5f}, 90}, {false, {2, 8.5f}, -90}};
  for (int i = 0; i < 8; ++i) {
    // Size and colour here are provisional; the lines below set them from the table, after the bar
    // has moved under the root.
    ui::Image& bar = AddImage(canvas, "Crosshair " + std::to_string(i), whiteTexture, gs.buyColor,
                              {{0.5f, 0.5f}, {0.5f, 0}, {3.5f, 9.5f}, {0, 0}});
    bar.transform().SetParent(&crosshairRoot->transform(), true);
    bar.transform().SetPosition(Vector3::zero());
    bar.color = kBars[i].dark ? kBlack : gs.buyColor;
    ui::RectTransform::Of(bar.gameObject()).SetSizeDelta(kBars[i].size);
    bar.transform().SetRotation(engine::Quaternion::Euler(0, 0, kBars[i].rotation));
    // The array index equals the table row, so reordering the table changes which bar each slot
    // means.
    crosshairSet[static_cast<size_t>(i)] = &bar;
  }

  // Step 8: hit-direction markers, invisible until hit.
  struct Marker {
    float rotation;
    Vector2 position;
  };
  // Distance from the screen centre to a marker's inner edge. With its pivot at the bottom and a
  // height of 31, a marker covers 156 to 187 pixels outward; on a 1280 by 720 canvas the upper one
  // is placed at (640, 516).
  const float reach = 31 + 125;
  // The slot order is up, down, left, right, and each rotation turns the marker to extend away
  // from the centre.
  const Marker markers[4] = {{0, {Wc / 2, Hc / 2 + reach}},
                             {180, {Wc / 2, Hc / 2 - reach}},
                             {90, {Wc / 2 - reach, Hc / 2}},
                             {-90, {Wc / 2 + reach, Hc / 2}}};
  for (int j = 0; j < 4; ++j) {
    ui::Image& m = AddImage(canvas, "HitDetector " + std::to_string(j), hitDetectorTexture, kClear,
                            {{0.5f, 0.5f}, {0.5f, 0}, {128, 31}, {0, 0}});
    m.transform().SetRotation(engine::Quaternion::Euler(0, 0, markers[j].rotation));
    m.transform().SetPosition(Vector3(markers[j].position.x, markers[j].position.y, 0));
    hitDetectorSet[static_cast<size_t>(j)] = &m;
  }

  // Step 9: damage tint and status icons. The panels come after HPText and CashText, so they draw over them.
  redScreen =
      &AddImage(canvas, "Red Screen", whiteTexture, kClear, {{0.5f, 0.5f}, {0.5f, 0.5f}, {64, 64}, {Wc / 2, Hc / 2}});
  canRes = &AddImage(canvas, "Hp Icon", hpTexture, none, {{0, 0}, {0, 0}, {121, 37}, {hw * 0.033f, hh * 0.038f}});
  // The panels' positions scale with the screen while the texts over them sit at fixed pixels. At
  // 1280 wide this one starts at 640 * 0.393 = 251.5, next to the cash text at 253.
  parares = &AddImage(canvas, "Cash Icon", cashtexture, none, {{0, 0}, {0, 0}, {121, 37}, {hw * 0.393f, hh * 0.038f}});
  shieldRes =
      &AddImage(canvas, "ShieldIcon", shieldTexture, gs.HUDColor, {{0.5f, 0}, {0.5f, 0}, {32, 32}, {Wc / 2, 10}});
  shopBuyT = &AddImage(canvas, "BuyIcon", buyTexture, gs.buyColor, {{0.5f, 0}, {0.5f, 0}, {25, 25}, {Wc / 2, 159}});

  // Step 10: shadowed hint texts; the main text becomes a child of its shadow so it draws on top.
  struct Hint {
    // Points at the member that receives both texts, so one loop can fill all the records.
    ActionReports* record;
    const char* name;
    const char* shadowName;
    Color color;
    const char* text;
    Place main;
    gui::TextAnchor alignment;
  };
  const Hint hints[3] = {
      {&respawnTimeText,
       "RrespawnTimeText",
       "RrespawnTimeTextShadow",
       gs.buyColor,
       "Respawn time text",
       {{0.5f, 1}, {0, 1}, {350, 25}, {Wc / 2 - 135, Hc - 75}},
       TextAnchor::LowerLeft},
      {&buyMenuText,
       "BuyMenuText",
       "BuyMenuTextShadow",
       gs.buyColor,
       "Buy Menu Text",
       {{0.5f, 0}, {0.5f, 0}, {400, 50}, {Wc / 2, 100}},
       TextAnchor::MiddleCenter},
      {&shieldText,
       "ShieldText",
       "ShieldTextShadow",
       gs.shieldColor,
       "Shield Text",
       {{0.5f, 0}, {0.5f, 0}, {400, 50}, {Wc / 2, 35}},
       TextAnchor::MiddleCenter},
  };
  for (const Hint& h : hints) {
    ui::Text& main = AddText(canvas, h.name, skinFont, reportSize, h.color, h.text, h.alignment);
    Apply(main.gameObject(), h.main);
    // The copy has to be taken before the main text moves under it: at this point the main text
    // has its final size and anchors and is still a plain element of the canvas.
    GameObject& shadow = CopyElement(main.gameObject(), canvas, h.shadowName);
    h.record->mainText = &main;
    h.record->textShadow = shadow.GetComponent<ui::Text>();
    h.record->textShadow->color = gs.textShadowColor;
    // One pixel right and one down: the buy hint at (640, 100) gets its shadow at (641, 99).
    shadow.transform().SetPosition({h.main.position.x + 1, h.main.position.y - 1, 0});
    // Keeping the world position stops the main text from shifting by the shadow's offset. From
    // here on the shadow is the parent, so moving it moves both texts.
    main.transform().SetParent(&shadow.transform(), true);
  }

  // Step 11: the sniper scope, hidden until a scoped aim.
  sniperScope =
      &AddImage(canvas, "Sniper Scope", nullptr, kWhite, {{0.5f, 0.5f}, {0.5f, 0.5f}, {64, 64}, {Wc / 2, Hc / 2}});
  sniperScope->gameObject().SetActive(false);

  // Step 12: the move stick, ring and knob both centred on (153.75, 167.5).
  moveTouch.backgroundCircle =
      &AddImage(canvas, "Moviment Circle", navigationCircle, kWhite, {{0, 0}, {0, 0}, {210, 210}, {48.75f, 62.5f}});
  moveTouch.mainButton =
      &AddImage(canvas, "Moviment Button", navigationSke, kWhite, {{0, 0}, {0, 0}, {100, 100}, {103.75f, 117.5f}});
  // The same rectangle as the knob at rest, by its lower left corner and size, so the two have to
  // change together.
  moveTouch.defaultArea = engine::Rect(103.75f, 117.5f, 100, 100);

  // Step 13: the action buttons, in drawing order; F is the fire background's position.
  const Vector2 F{Wc - 75 - 110 - 50, 96.25f};
  // Every row is derived from F, and the factors make the buttons move unequally: raising F.x by
  // 10 shifts the jump button by 12.35 but the crouch button by only 4.35.
  struct ButtonRow {
    ActionButton* button;
    const char* background;
    SpritePtr backgroundSprite;
    float backgroundSize;
    Vector2 position;
    const char* icon;
    SpritePtr iconSprite;
    float iconSize;
    // Independent of the picture: the grenade button is drawn 50 wide but reacts over 90, the
    // extra 40 reaching left and up from its lower right corner.
    Vector2 area;  // hit rectangle size
  };
  // clang-format off
  const ButtonRow rows[10] = {
      {&fireButton, "Fire button background", navigationButton, 110, F, "Fire button icon", gunFireIcon, 105, {110, 110}},
      {&reloadButton, "Reload button background", navigationButton, 100, {1.461f * F.x - 110 - 25, F.y + 160}, "Reload button icon", gunReloadIcon, 95, {90, 90}},
      {&aimButton, "Aim button background", navigationButton, 90, {1.4f * F.x - 110 - 25, F.y - 40 + 110 + 25}, "Aim button icon", gunAimIcon, 85, {90, 90}},
      {&jumpButton, "Jump button background", navigationButton, 100, {1.235f * F.x, F.y - 195 + 110 + 25}, "Jump button icon", jumpIcon, 95, {90, 90}},
      {&crouchButton, "Crounch button background", navigationButton, 80, {0.435f * F.x, 0.05f * F.y - 105 + 110 + 25}, "Crounch button icon", crouchIcon, 75, {90, 90}},
      {&c4Button, "C4 button background", C4IconBack, 80, {1.025f * F.x, 0.01f * F.y - 130 + 110 + 25}, "C4 button icon", C4Icon, 75, {90, 90}},
      {&GrenadeButton, "Grenadebutton background", navigationButton, 50, {1.109f * F.x, F.y + 67.5f + 110 + 25}, "Grenadebutton icon", GrenadeIcon, 45, {90, 90}},
      {&FlashButton, "FlashButton background", navigationButton, 50, {1.0235f * F.x, F.y + 67.5f + 110 + 25}, "FlashButton icon", FlashIcon, 45, {90, 90}},
      {&DiffuseButton, "Diffuse button background", C4IconBack, 80, {1.025f * F.x, F.y + 110 + 25}, "Diffuse button icon", DiffuseIcon, 75, {90, 90}},
      {&switchWeaponButton, "Switch Weapon Background", navigationButton, 85, {85 + 0.75f * F.x + 25, 0.01f * F.y - 90 + 110 + 25 - 42}, "Switch Weapon icon", switchWeaponIcon, 80, {85, 85}},
  };
  // clang-format on
  for (const ButtonRow& r : rows) {
    // The aim button is recognised by its address, not its row, so the rows can be reordered. It
    // alone is placed by its centre; the others are placed by their lower right corner.
    const bool aim = r.button == &aimButton;
    const Vector2 pivot = aim ? Vector2(0.5f, 0.5f) : Vector2(1, 0);
    ActionButton& button = *r.button;
    button.background = &AddImage(canvas, r.background, r.backgroundSprite, kWhite,
                                  {{1, 0}, pivot, {r.backgroundSize, r.backgroundSize}, r.position});
    // With corner pivots the smaller icon is moved in by 2 to sit inside its background: 105 in
    // 110 leaves 2 on the right and bottom and 3 on the left and top. Around a shared centre no
    // shift is needed.
    const Vector2 iconAt = aim ? r.position : Vector2(r.position.x - 2, r.position.y + 2);
    button.icon = &AddImage(canvas, r.icon, r.iconSprite, kWhite, {{1, 0}, pivot, {r.iconSize, r.iconSize}, iconAt});
    // Measured from the bottom-right corner (from the centre less half the area for aim).
    const float x = r.position.x, y = r.position.y;
    // The rectangle's x counts leftwards from the right screen edge. With W at 1280 the fire
    // button's corner is at x 1045, so its area starts at 235 and runs to 345, which is screen x
    // 1045 down to 935, exactly the drawn background. For aim, subtracting 45 centres the 90 pixel
    // area on the position.
    button.mainArea = aim ? engine::Rect(static_cast<float>(W) - x - 45, y - 45, r.area.x, r.area.y)
                          : engine::Rect(static_cast<float>(W) - x, y, r.area.x, r.area.y);
  }

  // Step 14: the whole tree on the user-interface layer.
  ui::SetLayerRecursively(canvas, ui::kUILayer);
}
