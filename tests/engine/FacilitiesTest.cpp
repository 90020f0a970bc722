/*
 * Each test builds a fresh App, drives one engine facility through its public calls and reads the
 * result back, so the tests share no state. Input is queued by the Feed calls and becomes readable
 * after the next Step, which is why feeding, stepping and checking alternate. Sound is checked
 * through a recording device registered as a service, and animation through a helper that prepares
 * three clips and is moved by Advance instead of by frames. Web requests finish on other threads,
 * but their callbacks need Step to be called until they have run.
 */
#include <gtest/gtest.h>
#ifndef __EMSCRIPTEN__
#include <httplib.h>
#endif

#include <thread>

#include "engine/Camera.hpp"
#include "engine/Json.hpp"
#include "engine/Resources.hpp"
#include "engine/Texture.hpp"
#include "engine/WebRequest.hpp"
#include "engine/anim/Animation.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSource.hpp"
#include "support/Recorder.hpp"

using namespace engine;
using testing_support::QuietConfig;

namespace {

// Every fed event needs one Step before it can be read. A lifted finger stays in the list for one
// frame as Ended, so that polling code can react to it, and is gone the frame after.
TEST(Input, TouchPhasesFollowTheFinger) {
  App app(QuietConfig());
  Input& in = app.input;
  in.FeedTouchDown(3, {100, 50});
  app.Step(0.02f);
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).fingerId, 3);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  app.Step(0.02f);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  in.FeedTouchMove(3, {110, 50});
  app.Step(0.02f);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  // The delta is the movement since the frame before: 110 - 100 = 10 across, 0 down.
  EXPECT_EQ(in.GetTouch(0).deltaPosition, Vector2(10, 0));
  in.FeedTouchUp(3, {110, 50});
  app.Step(0.02f);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  app.Step(0.02f);
  EXPECT_EQ(in.touchCount(), 0);
  // A tap between two frames is seen as began, then ended.
  in.FeedTouchDown(1, {5, 5});
  // Both events are queued before a single Step. The release has to be held back a frame, or a
  // quick tap would never show its Began phase.
  in.FeedTouchUp(1, {5, 5});
  app.Step(0.02f);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  app.Step(0.02f);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
}

// GetKey stays true as long as the key is held, while GetKeyDown and GetKeyUp mark only the frame
// of the change.
TEST(Input, KeyDownAndUpLastOneFrame) {
  App app(QuietConfig());
  Input& in = app.input;
  in.FeedKey(KeyCode::W, true);
  app.Step(0.02f);
  EXPECT_TRUE(in.GetKeyDown(KeyCode::W));
  EXPECT_TRUE(in.GetKey(KeyCode::W));
  app.Step(0.02f);
  EXPECT_FALSE(in.GetKeyDown(KeyCode::W));
  EXPECT_TRUE(in.GetKey(KeyCode::W));
  in.FeedKey(KeyCode::W, false);
  app.Step(0.02f);
  EXPECT_TRUE(in.GetKeyUp(KeyCode::W));
  // One call queues a whole press: down in the first frame, up in the second, without a matching
  // FeedKey.
  in.TapKey(KeyCode::Space);
  app.Step(0.02f);
  EXPECT_TRUE(in.GetKeyDown(KeyCode::Space));
  app.Step(0.02f);
  EXPECT_TRUE(in.GetKeyUp(KeyCode::Space));
}

TEST(Input, MouseButtonDownAndTypedTextLastOneFrame) {
  App app(QuietConfig());
  Input& in = app.input;
  in.FeedMouseButton(0, true);
  in.FeedText("ab");
  app.Step(0.02f);
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_EQ(in.inputString(), "ab");
  app.Step(0.02f);
  // Typed text belongs to one frame. If it stayed, a text field reading it each frame would enter
  // "ab" again and again.
  EXPECT_EQ(in.inputString(), "");
}

TEST(Screen, SetResolutionChangesTheSizeAndSaysSo) {
  App app(QuietConfig());
  int calls = 0;
  // The handler runs inside SetResolution, so the count is already 1 before any frame is stepped.
  app.screen.onChange = [&](int w, int h, bool full) {
    ++calls;
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 562);
    EXPECT_FALSE(full);
  };
  app.screen.SetResolution(1000, 562, false);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(app.screen.width(), 1000);
}

TEST(Quality, SixNamedLevelsAndTheHighestForALevelAboveThem) {
  App app(QuietConfig());
  EXPECT_EQ(Quality::names().size(), 6u);
  EXPECT_EQ(Quality::names()[0], "Very Low");
  app.quality.SetQualityLevel(9);
  // A level past the end is clamped to the last index: six levels give 0 to 5, so 9 becomes 5.
  EXPECT_EQ(app.quality.GetQualityLevel(), 5);
}

TEST(Camera, MainIsTheLiveCameraTaggedMainCamera) {
  App app(QuietConfig());
  GameObject& o = app.CreateObject("cam");
  o.SetTag("MainCamera");
  Camera& cam = o.AddComponent<Camera>();
  // The second camera has no tag. It stays active when the first is switched off, which shows that
  // main() gives null sooner than fall back on an untagged camera.
  app.CreateObject("other").AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), &cam);
  o.SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Camera, ViewportAndScreenPointsFollowTheFieldOfView) {
  App app(QuietConfig());
  // A screen of 800 by 400 gives an aspect of 2, which the horizontal check below depends on.
  app.screen.SetResolution(800, 400, false);
  Camera& cam = app.CreateObject("cam").AddComponent<Camera>();
  Vector3 centre = cam.WorldToViewportPoint({0, 0, 10});
  EXPECT_NEAR(centre.x, 0.5f, 1e-5);
  EXPECT_NEAR(centre.y, 0.5f, 1e-5);
  EXPECT_NEAR(centre.z, 10.0f, 1e-5);
  // At distance d the top edge is d * tan(fov / 2) up.
  float top = 10.0f * std::tan(30.0f * Mathf::Deg2Rad);
  EXPECT_NEAR(cam.WorldToViewportPoint({0, top, 10}).y, 1.0f, 1e-4);
  // The field of view is vertical, so the half width at a distance is the half height times the
  // aspect. At distance 10 that is 2 * 5.77 = 11.55, the right edge, which is pixel 800.
  EXPECT_NEAR(cam.WorldToScreenPoint({2 * top, 0, 10}).x, 800.0f, 1e-2);
  EXPECT_LT(cam.WorldToViewportPoint({0, 0, -5}).z, 0.0f);  // behind
  // The z of a viewport point is its distance from the camera, so a point 7 units away has to come
  // back to the same viewport position after the round trip.
  Vector3 back = cam.ViewportToWorldPoint({0.25f, 0.75f, 7.0f});
  Vector3 again = cam.WorldToViewportPoint(back);
  EXPECT_NEAR(again.x, 0.25f, 1e-4);
  EXPECT_NEAR(again.y, 0.75f, 1e-4);
}

TEST(Audio, PlayAndOneShotReachTheDeviceAtTheirVolumes) {
  App app(QuietConfig());
  // The device is registered before anything plays, so that its event list begins with the first
  // sound.
  auto& dev = app.AddService<RecordingAudioDevice>(app);
  GameObject& o = app.CreateObject("gun");
  AudioSource& src = o.AddComponent<AudioSource>();
  src.clip = AudioClip::Silent("reload", 0.5f);
  src.volume = 0.5f;
  app.Global<AudioListener>().volume = 0.5f;
  src.Play();
  EXPECT_TRUE(src.isPlaying());
  src.PlayOneShot(AudioClip::Shot(), 2.0f);
  EXPECT_EQ(dev.PlayedClips(), (std::vector<std::string>{"reload", "shot"}));
  // Source and listener volumes multiply: 0.5 * 0.5 = 0.25. The one-shot adds its own scale, 2.0 *
  // 0.5 * 0.5 = 0.5, and leaves the reload clip playing.
  EXPECT_FLOAT_EQ(dev.events()[0].voice.volume, 0.25f);
  EXPECT_FLOAT_EQ(dev.events()[1].voice.volume, 0.5f);
  EXPECT_TRUE(dev.events()[1].voice.oneShot);
}

TEST(Audio, ClipsEndLoopsGoOnAndAnInactiveSourceStops) {
  App app(QuietConfig());
  auto& dev = app.AddService<RecordingAudioDevice>(app);
  GameObject& o = app.CreateObject("gun");
  AudioSource& src = o.AddComponent<AudioSource>();
  src.clip = AudioClip::Silent("reload", 0.5f);
  src.Play();
  for (int i = 0; i < 30; ++i) app.Step(0.02f);
  EXPECT_FALSE(src.isPlaying());  // 0.6 s later the clip has ended
  src.loop = true;
  src.Play();
  // 60 steps of 0.02 s make 1.2 s, more than two lengths of the 0.5 s clip, so only a looping
  // source can still be playing.
  for (int i = 0; i < 60; ++i) app.Step(0.02f);
  EXPECT_TRUE(src.isPlaying());
  o.SetActive(false);  // a source that goes inactive stops
  EXPECT_FALSE(src.isPlaying());
  // The stop has to reach the device as well. Clearing the flag of the source alone would leave
  // the sound running.
  EXPECT_EQ(dev.events().back().kind, RecordingAudioDevice::Event::Kind::Stop);
}

TEST(Audio, TheBeepLastsFifteenHundredths) { EXPECT_NEAR(AudioClip::Beep()->length(), 0.15f, 1e-3); }

// An idle loop, a shot on layer 1 that plays once, and a reload that holds its end.
Animation& ThreeClips(App& app) {
  Animation& anim = app.CreateObject("soldier").AddComponent<Animation>();
  // With automatic play off, no clip runs until a test starts it, so the times checked later count
  // from a known zero.
  anim.playAutomatically = false;
  anim.AddClip(AnimationClip::Make("idle", 1.0f, WrapMode::Loop));
  anim.AddClip(AnimationClip::Make("fire", 0.1f, WrapMode::Once));
  anim.AddClip(AnimationClip::Make("reload", 0.5f, WrapMode::ClampForever));
  // Clips share layer 0 unless told otherwise. On a layer of its own, the shot can start without
  // stopping the idle loop.
  anim["fire"]->layer = 1;
  return anim;
}

TEST(Animation, OnceClipsStopAndRewindWhileOtherLayersPlayOn) {
  App app(QuietConfig());
  Animation& anim = ThreeClips(app);
  // An unknown clip name is reported by the return value and starts nothing.
  EXPECT_FALSE(anim.Play("missing"));
  EXPECT_TRUE(anim.Play("idle"));
  anim.Play("fire");
  EXPECT_TRUE(anim.IsPlaying("idle"));  // another layer keeps playing
  // 0.15 s is past the end of the 0.1 s shot but well inside the 1 s idle loop, so one clip ends
  // and the other just moves on.
  anim.Advance(0.15f);
  EXPECT_FALSE(anim.IsPlaying("fire"));  // once: stopped and rewound at its end
  EXPECT_FLOAT_EQ(anim["fire"]->time, 0.0f);
  EXPECT_TRUE(anim.IsPlaying("idle"));
  EXPECT_FLOAT_EQ(anim["idle"]->time, 0.15f);
  anim.Play("idle");  // already playing: keeps its time
  EXPECT_FLOAT_EQ(anim["idle"]->time, 0.15f);
}

TEST(Animation, CrossFadeStopsTheFadedClipAndClampForeverHoldsTheEnd) {
  App app(QuietConfig());
  Animation& anim = ThreeClips(app);
  anim.Play("idle");
  anim.Advance(0.15f);
  anim.CrossFade("reload", 0.2f);
  // Half of the 0.2 s fade has passed, so both weights are at 0.5. The next 0.1 s completes it and
  // takes idle to zero.
  anim.Advance(0.1f);
  EXPECT_NEAR(anim["reload"]->weight, 0.5f, 1e-5);
  EXPECT_NEAR(anim["idle"]->weight, 0.5f, 1e-5);
  anim.Advance(0.1f);
  EXPECT_FALSE(anim.IsPlaying("idle"));  // faded out: stopped
  anim.Advance(1.0f);
  EXPECT_TRUE(anim.IsPlaying("reload"));  // clamp forever holds the end
  EXPECT_FLOAT_EQ(anim["reload"]->time, 0.5f);
  anim["reload"]->speed = 2.0f;
  anim.Rewind("reload");
  anim.Advance(0.1f);
  // Rewinding releases the held end. At speed 2, an advance of 0.1 s moves the clip 0.2 s, and 0.2
  // / 0.5 = 0.4 of its length.
  EXPECT_FLOAT_EQ(anim["reload"]->normalizedTime(), 0.4f);
}

TEST(Animation, SampleMixingTransformsAndStop) {
  App app(QuietConfig());
  Animation& anim = ThreeClips(app);
  anim.Play("idle");
  anim.Sample();
  EXPECT_EQ(anim.sampleCount(), 1);
  GameObject& spine = app.CreateObject("spine");
  GameObject& arm = app.CreateObject("arm");
  arm.transform().SetParent(&spine.transform());
  anim["fire"]->AddMixingTransform(spine.transform());
  // A mixing transform covers the whole branch under it: only the spine was added, yet its child
  // counts too.
  EXPECT_TRUE(anim["fire"]->HasMixingTransform(arm.transform()));
  // Without a clip name, Stop ends whatever is playing on every layer.
  anim.Stop();
  EXPECT_FALSE(anim.isPlaying());
}

struct Profile {
  std::string name;
  int coins = 0;
  std::vector<int> skins;
};
// Gives the JSON functions the fields to read and write. The field names serve as the keys, as the
// "coins" text in the test shows.
VANTRELL_JSON_RECORD(Profile, name, coins, skins)

TEST(Json, PlainRecordsRoundTripAndBadTextChangesNothing) {
  Profile p{"VOP1", 50, {1, 2}};
  std::string text = ToJson(p);
  Profile back;
  ASSERT_TRUE(FromJsonOverwrite(text, back));
  EXPECT_EQ(back.name, "VOP1");
  EXPECT_EQ(back.skins, (std::vector<int>{1, 2}));
  Profile partial{"keep", 7, {}};
  // Keys absent from the text leave their fields as they were, which lets a partial record be laid
  // over a full one.
  ASSERT_TRUE(FromJsonOverwrite("{\"coins\": 9}", partial));
  EXPECT_EQ(partial.name, "keep");
  EXPECT_EQ(partial.coins, 9);
  // The four cases are a cut-off object, an array in place of an object, a value of the wrong type
  // and empty text. Each has to fail without touching the target.
  for (const char* bad : {"{", "[1]", "{\"coins\": \"many\"}", ""}) {
    Profile q{"same", 1, {}};
    EXPECT_FALSE(FromJsonOverwrite(bad, q)) << bad;
    EXPECT_EQ(q.name, "same");
    EXPECT_EQ(q.coins, 1);
  }
}

TEST(Resources, LoadByPathAndFolder) {
  App app(QuietConfig());
  Resources& r = app.Global<Resources>();
  r.Register("Skins/ak47/gold", Texture2D::Solid("gold", 2, 2, Color::yellow()));
  r.Register("Skins/m4a1/blue", Texture2D::Solid("blue", 2, 2, Color::blue()));
  // This path starts with the letters "Skins" but lies in another folder. A plain prefix
  // comparison would wrongly add a third texture to the LoadAll result.
  r.Register("Skinsless/x", Texture2D::Solid("x", 1, 1, Color::red()));
  r.Register("Skins/readme", std::make_shared<TextAsset>(TextAsset{"readme", "hi"}));
  EXPECT_EQ(r.Load<Texture2D>("Skins/ak47/gold")->name, "gold");
  // Asking for the wrong type gives null, even though the path exists.
  EXPECT_EQ(r.Load<TextAsset>("Skins/ak47/gold"), nullptr);
  auto all = r.LoadAll<Texture2D>("Skins");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->name, "blue");
  // A 2 by 2 texture with four values a pixel: 2 * 2 * 4 = 16.
  EXPECT_EQ(all[0]->pixels.size(), 16u);
}

// The web build has no HTTP server to answer these, nor request threads.
#ifndef __EMSCRIPTEN__
TEST(WebRequest, GetDeliversOnTheMainThread) {
  httplib::Server server;
  server.Get("/country", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"country\":\"Turkey\"}", "application/json");
  });
  // The port is bound before the server thread starts, so its number is known when the URLs are
  // built, and letting the system choose it avoids clashes.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  App app(QuietConfig());
  std::vector<WebResult> results;
  std::thread::id mainThread = std::this_thread::get_id();
  bool onMain = false;
  WebRequest::Get(app, "http://127.0.0.1:" + std::to_string(port) + "/country", [&](const WebResult& r) {
    onMain = std::this_thread::get_id() == mainThread;
    results.push_back(r);
  });
  WebRequest::Get(app, "http://127.0.0.1:" + std::to_string(port) + "/missing",
                  [&](const WebResult& r) { results.push_back(r); });
  WebRequest::Get(app, "https://example.invalid/", [&](const WebResult& r) { results.push_back(r); });
  // Callbacks are delivered from Step, so the loop must keep stepping. The round limit turns a
  // lost answer into a failed test instead of a hang.
  for (int i = 0; i < 2000 && results.size() < 3; ++i) {
    app.Step(0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Stopping makes the listening call return, so the join can finish. Both come before the first
  // ASSERT, because leaving the test with a joinable thread would terminate the program.
  server.stop();
  t.join();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(onMain);
  int ok = 0;
  // The three answers can arrive in any order, so each is recognised by its content and not by its
  // position.
  for (auto& r : results) {
    EXPECT_TRUE(r.isDone);
    if (r.text == "{\"country\":\"Turkey\"}") {
      ++ok;
      EXPECT_FALSE(r.isNetworkError);
    } else if (r.responseCode == 404) {
      EXPECT_TRUE(r.isHttpError);
    } else {
      EXPECT_TRUE(r.isNetworkError);
      EXPECT_EQ(r.error, "https is not supported");
    }
  }
  EXPECT_EQ(ok, 1);
  // Fetch blocks and returns its result directly, with no App or callback. A failed connection
  // comes back as an error text, not as an exception.
  WebResult refused = WebRequest::Fetch("http://127.0.0.1:1/");
  EXPECT_TRUE(refused.isNetworkError);
  EXPECT_FALSE(refused.error.empty());
}

TEST(WebRequest, FinishedRequestThreadsAreJoined) {
  App app(QuietConfig());
  for (int i = 0; i < 5; ++i) {
    bool done = false;
    WebRequest::Get(app, "http://127.0.0.1:1/", [&](const WebResult&) { done = true; });
    // The callback writes to a flag local to this round, so the round waits for it before going on
    // to the next request.
    for (int k = 0; k < 5000 && !done; ++k) {
      app.Step(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done);
  }
  // Each request joined the ones before it: only the last one's thread is held.
  EXPECT_EQ(WebRequest::WorkerThreads(app), 1u);
}
#endif

}  // namespace
