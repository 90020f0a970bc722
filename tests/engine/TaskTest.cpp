/*
 * Checks when tasks and delayed calls run, counted in frames, by stepping an App by hand and
 * comparing the text a component logs. Several of Worker's tasks stamp their entries with the
 * frame count, so an expected list fixes both the order and the frame. Each test builds its own
 * App, starts named tasks or invokes on a component, steps 0.02 s at a time, then looks at the
 * log, counters or running state. StartTask runs a task up to its first wait before it returns, so
 * entries stamped 0 come before the first step.
 */
#include <gtest/gtest.h>

#include "engine/TaskScheduler.hpp"
#include "support/Recorder.hpp"

using namespace engine;
using testing_support::QuietConfig;

namespace {

class Worker : public Component {
 public:
  std::vector<std::string> log;
  bool flag = false;

  // A count of n needs n frames after its start, because the closing entry comes one wait after
  // the last number. For n = 3 started in frame 0, the numbers fall in frames 0, 1 and 2 and
  // "done" in frame 3.
  Task Count(std::string tag, int n) {
    for (int i = 0; i < n; ++i) {
      log.push_back(tag + std::to_string(i) + "@" + std::to_string(app().time.frameCount));
      co_await NextFrame();
    }
    log.push_back(tag + "done");
  }
  Task Wait(float s) {
    co_await Seconds(s);
    log.push_back("seconds@" + std::to_string(app().time.frameCount));
  }
  Task WaitReal(float s) {
    co_await RealSeconds(s);
    log.push_back("real@" + std::to_string(app().time.frameCount));
  }
  Task WaitFlag() {
    // The condition reads the member through this, so a change the test makes between steps is
    // seen at a later check.
    co_await Until([this] { return flag; });
    log.push_back("until@" + std::to_string(app().time.frameCount));
  }
  Task Inner() {
    log.push_back("inner start");
    co_await Seconds(0.05f);
    log.push_back("inner end");
  }
  Task Outer() {
    log.push_back("outer start");
    // Inner runs at once up to its own wait, so "inner start" is logged before StartTask returns.
    co_await Inner();
    log.push_back("outer after inner");
    co_await NextFrame();
    log.push_back("outer end");
  }
  Task Throws() {
    // The wait puts the throw inside a later Step, not inside the StartTask call.
    co_await NextFrame();
    throw std::runtime_error("boom");
  }
  Task SelfStopper() {
    co_await NextFrame();
    // The name must match the one given to StartTask. Stopping does not unwind the running body:
    // it goes on to the next co_await and is not resumed from there.
    StopTask("self");
    log.push_back("still runs to the next wait");
    co_await NextFrame();
    log.push_back("never");
  }
};

TEST(Tasks, RunSynchronouslyToTheFirstWaitThenOncePerFrame) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  w.StartTask("count", w.Count("c", 3));
  EXPECT_EQ(w.log, (std::vector<std::string>{"c0@0"}));
  EXPECT_TRUE(w.IsTaskRunning("count"));
  for (int i = 0; i < 3; ++i) app.Step(0.02f);
  EXPECT_EQ(w.log, (std::vector<std::string>{"c0@0", "c1@1", "c2@2", "cdone"}));
  EXPECT_FALSE(w.IsTaskRunning("count"));
}

TEST(Tasks, WaitKinds) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  app.time.timeScale = 0.5f;
  w.StartTask("s", w.Wait(0.1f));      // scaled: 0.1 s of game time = 0.2 s real = 10 frames
  w.StartTask("r", w.WaitReal(0.1f));  // real: 5 frames
  w.StartTask("u", w.WaitFlag());
  for (int i = 0; i < 3; ++i) app.Step(0.02f);
  // Set between frames 3 and 4, so the condition first holds when frame 4 checks it.
  w.flag = true;
  for (int i = 0; i < 9; ++i) app.Step(0.02f);
  EXPECT_EQ(w.log, (std::vector<std::string>{"until@4", "real@5", "seconds@10"}));
}

TEST(Tasks, RestartStopsTheRunningOneOfThatName) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  w.StartTask("count", w.Count("a", 5));
  app.Step(0.02f);
  // The old task stops and the new one runs to its first wait within this call, so b0 carries the
  // same frame as a1, and a2 is missing from the log.
  w.RestartTask("count", w.Count("b", 2));
  for (int i = 0; i < 5; ++i) app.Step(0.02f);
  EXPECT_EQ(w.log, (std::vector<std::string>{"a0@0", "a1@1", "b0@1", "b1@2", "bdone"}));
  EXPECT_EQ(app.tasks().runningCount(), 0u);
}

TEST(Tasks, DieWithTheComponentAndStopWithTheObject) {
  App app(QuietConfig());
  GameObject& o = app.CreateObject("w");
  Worker& w = o.AddComponent<Worker>();
  w.StartTask("count", w.Count("a", 100));
  app.Step(0.02f);
  // Disabling the component does not stop its tasks.
  w.SetEnabled(false);
  app.Step(0.02f);
  EXPECT_EQ(w.log.back(), "a2@2");
  w.SetEnabled(true);
  // Deactivating the object stops them; activating again does not bring them back.
  o.SetActive(false);
  EXPECT_FALSE(w.IsTaskRunning("count"));
  o.SetActive(true);
  // A step in which a revived task would have logged a3; the last entry must still be a2@2.
  app.Step(0.02f);
  EXPECT_EQ(w.log.back(), "a2@2");
  // Tasks cannot start on an inactive object.
  o.SetActive(false);
  w.StartTask("count", w.Count("z", 1));
  EXPECT_TRUE(app.log.Contains("task \"count\" could not start: object \"w\" is inactive"));
  o.SetActive(true);
  // Destroying the component ends its tasks.
  w.StartTask("count", w.Count("b", 100));
  size_t before = app.tasks().runningCount();
  // Only "b" counts: "a" was stopped with the object and "z" was refused.
  EXPECT_EQ(before, 1u);
  Destroy(&w);
  // The count is checked after a full frame, as Destroy is not expected to have ended the task by
  // the time it returns.
  app.Step(0.02f);
  EXPECT_EQ(app.tasks().runningCount(), 0u);
}

TEST(Tasks, AnAwaitedTaskRunsToItsEndBeforeTheAwaiterGoesOn) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  w.StartTask("outer", w.Outer());
  // The 0.05 s wait is over in the third step (0.06 s) and the outer task needs one more frame
  // after it, so six steps leave room.
  for (int i = 0; i < 6; ++i) app.Step(0.02f);
  EXPECT_EQ(w.log,
            (std::vector<std::string>{"outer start", "inner start", "inner end", "outer after inner", "outer end"}));
  EXPECT_EQ(app.tasks().runningCount(), 0u);
}

TEST(Tasks, AnExceptionEndsTheTaskAndIsLogged) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  w.StartTask("throws", w.Throws());
  for (int i = 0; i < 6; ++i) app.Step(0.02f);
  EXPECT_TRUE(app.log.Contains("timed task ended by an exception: boom"));
  EXPECT_EQ(app.tasks().runningCount(), 0u);
}

TEST(Tasks, ATaskThatStopsItselfRunsOnlyToItsNextWait) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  w.StartTask("self", w.SelfStopper());
  for (int i = 0; i < 6; ++i) app.Step(0.02f);
  EXPECT_EQ(w.log, (std::vector<std::string>{"still runs to the next wait"}));
  EXPECT_EQ(app.tasks().runningCount(), 0u);
}

TEST(Tasks, EndOfFrameComesAfterTheGuiPass) {
  App app(QuietConfig());
  struct Gui : Component {
    std::vector<std::string>* out;
    void OnGUI() override { out->push_back("gui"); }
  };
  std::vector<std::string> out;
  GameObject& o = app.CreateObject("o");
  // The pointer has to be set before the first Step, since OnGUI writes through it.
  o.AddComponent<Gui>().out = &out;
  struct Eof : Component {
    std::vector<std::string>* out;
    Task Run() {
      co_await EndOfFrame();
      out->push_back("eof");
      // Awaited during the end of a frame, this waits for the end of the following one, which is
      // why a "gui" stands between "eof" and "eof2".
      co_await EndOfFrame();
      out->push_back("eof2");
    }
  };
  Eof& e = o.AddComponent<Eof>();
  e.out = &out;
  app.Step(0.02f);
  e.StartTask("run", e.Run());  // started between frames: the next frame's end
  app.Step(0.02f);
  app.Step(0.02f);
  EXPECT_EQ(out, (std::vector<std::string>{"gui", "gui", "eof", "gui", "eof2"}));
}

TEST(Invokes, OnceAndRepeatingCallsComeOnTimeAndGoOnWhileInactive) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  int once = 0, rep = 0;
  w.Invoke("once", 0.1f, [&] { ++once; });
  // The first number is the delay and the second the interval, so calls are due at 0.05, 0.15,
  // 0.25 and so on.
  w.InvokeRepeating("rep", 0.05f, 0.1f, [&] { ++rep; });
  EXPECT_TRUE(w.IsInvoking("once"));
  EXPECT_TRUE(w.IsInvoking());
  for (int i = 0; i < 10; ++i) app.Step(0.02f);  // t = 0.2: rep at 0.05 (frame 3), 0.15 (frame 8)
  EXPECT_EQ(once, 1);
  EXPECT_EQ(rep, 2);
  // A single call drops out once it has been made, while "rep" stays pending.
  EXPECT_FALSE(w.IsInvoking("once"));
  // Delayed calls go on while the object is inactive.
  w.gameObject().SetActive(false);
  for (int i = 0; i < 5; ++i) app.Step(0.02f);  // t = 0.3: 0.25
  EXPECT_EQ(rep, 3);
}

TEST(Invokes, CancelByNameOrAllAndDestroyEndThem) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  int once = 0, rep = 0;
  w.InvokeRepeating("rep", 0.05f, 0.1f, [&] { ++rep; });
  for (int i = 0; i < 5; ++i) app.Step(0.02f);  // t = 0.1: once, at 0.05
  ASSERT_EQ(rep, 1);
  w.CancelInvoke("rep");
  EXPECT_FALSE(w.IsInvoking());
  // Without the cancel, the calls due at 0.15 and 0.25 would fall in these steps and bring rep to
  // 3.
  for (int i = 0; i < 10; ++i) app.Step(0.02f);
  EXPECT_EQ(rep, 1);
  // A delay of zero still waits for a frame. If the call were made inside Invoke, once would
  // already be 1 before the cancel below.
  w.Invoke("a", 0.0f, [&] { ++once; });
  w.Invoke("b", 0.0f, [&] { ++once; });
  w.CancelInvoke();
  app.Step(0.02f);
  EXPECT_EQ(once, 0);
  w.Invoke("gone", 0.0f, [&] { ++once; });
  // The component is gone when this returns, so w must not be used after it.
  DestroyImmediate(&w);
  app.Step(0.02f);
  EXPECT_EQ(once, 0);
}

}  // namespace

namespace {

// Guards the scheduler's walk over its tasks while one of them ends. "short" finishes in frame 1,
// ahead of "long"; if its removal made the walk pass over the next task, l1 would be stamped 2
// instead of 1.
TEST(Tasks, ATaskEndingDoesNotMakeTheNextOneSkipAFrame) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  w.StartTask("short", w.Count("s", 1));
  w.StartTask("long", w.Count("l", 3));
  for (int i = 0; i < 3; ++i) app.Step(0.02f);
  EXPECT_EQ(w.log, (std::vector<std::string>{"s0@0", "l0@0", "sdone", "l1@1", "l2@2", "ldone"}));
}

TEST(Tasks, AConditionMayStopTasks) {
  App app(QuietConfig());
  Worker& w = app.CreateObject("w").AddComponent<Worker>();
  struct Stopper : Component {
    Task Run() {
      co_await Until([this] {
        StopTask("run");
        // The wait can't end by its condition, so the task can only disappear through the StopTask
        // call made while that condition is being checked.
        return false;
      });
    }
  };
  Stopper& s = w.gameObject().AddComponent<Stopper>();
  s.StartTask("run", s.Run());
  w.StartTask("count", w.Count("c", 2));
  for (int i = 0; i < 3; ++i) app.Step(0.02f);
  EXPECT_FALSE(s.IsTaskRunning("run"));
  // The other task must keep its frames although a task was stopped in the middle of the
  // scheduler's work.
  EXPECT_EQ(w.log, (std::vector<std::string>{"c0@0", "c1@1", "cdone"}));
}

}  // namespace

namespace {

TEST(Tasks, AnExceptionInAnAwaitedTaskEndsTheWholeChain) {
  App app(QuietConfig());
  struct Chain : Component {
    std::vector<std::string> log;
    Task Fails() {
      co_await NextFrame();
      // Thrown after a wait, so the exception has to pass from the resumed inner task to Outer,
      // which is suspended on it. Outer does not catch it and ends too, without logging.
      throw std::runtime_error("inner boom");
    }
    Task Outer() {
      co_await Fails();
      log.push_back("outer went on");
      co_await NextFrame();
    }
  };
  Chain& c = app.CreateObject("c").AddComponent<Chain>();
  c.StartTask("outer", c.Outer());
  for (int i = 0; i < 3; ++i) app.Step(0.02f);
  EXPECT_TRUE(c.log.empty());
  EXPECT_TRUE(app.log.Contains("timed task ended by an exception: inner boom"));
  EXPECT_FALSE(c.IsTaskRunning("outer"));
  // Zero means that neither the inner task nor its awaiter is left behind.
  EXPECT_EQ(app.tasks().runningCount(), 0u);
}

}  // namespace
