/*
 * Tests the bridge that calls static Java methods by class, name and signature, using a JavaTable
 * of C++ functions as the backend. JavaSignature decides first whether a signature is well formed
 * and which arguments fit it. Java::shared() then finds the function, calls it and answers with
 * found, called and value, leaving an event in the trace and a log line where the call itself went
 * wrong. Backend, trace and log listeners are shared, so the fixture sets them up and takes them
 * down around each test.
 */
#include "engine/java/Java.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/java/table/JavaTable.h"
#include "engine/trace/Trace.h"

using eng::Java;
using eng::JavaArgs;
using eng::JavaSignature;
using eng::JavaTable;
using K = eng::JavaSignature::Kind;

namespace {

const char* kActivity = "com/ovaleaf/story/tinyfolio/PindleGameActivity";
const char* kTools = "com/ovaleaf/nativetools/AndroidToolsForNative";

TEST(JavaSignatureTest, ParsesTheShapesCallsNeed) {
    // A long or an array parses but is of kind Other, as is an object that is not a String.
    // Refused shapes include a void parameter, a class name that is empty or lacks its semicolon,
    // and text after the result.
    struct Case {
        const char* sig;
        bool valid;
        std::vector<K> params;
        K result;
    } cases[] = {
        {"()V", true, {}, K::Void},
        {"()Z", true, {}, K::Boolean},
        {"(Ljava/lang/String;)V", true, {K::Text}, K::Void},
        {"(Ljava/lang/String;I)V", true, {K::Text, K::Int}, K::Void},
        {"(Ljava/lang/String;ZI)Z", true, {K::Text, K::Boolean, K::Int}, K::Boolean},
        {"(F)V", true, {K::Float}, K::Void},
        {"([Ljava/lang/String;J)I", true, {K::Other, K::Other}, K::Int},
        {"(Ljava/lang/Object;)Ljava/lang/String;", true, {K::Other}, K::Text},
        {"", false, {}, K::Other},
        {"V", false, {}, K::Other},
        {"(V)V", false, {}, K::Other},
        {"(Ljava/lang/String)V", false, {}, K::Other},
        {"(I", false, {}, K::Other},
        {"()", false, {}, K::Other},
        {"()VV", false, {}, K::Other},
        {"(Q)V", false, {}, K::Other},
        {"(L;)V", false, {}, K::Other},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.sig);
        JavaSignature s = JavaSignature::parse(c.sig);
        EXPECT_EQ(s.valid, c.valid);
        // Rows that are not valid carry filler for params and result, which is not compared.
        if (!c.valid) continue;
        EXPECT_EQ(s.params, c.params);
        EXPECT_EQ(s.result, c.result);
    }
    JavaSignature s = JavaSignature::parse("(Ljava/lang/String;I)V");
    // Number, order and kind must all match: one argument is too few for two parameters, and the
    // same two swapped are refused.
    EXPECT_TRUE(s.accepts({"id", 1}));
    EXPECT_FALSE(s.accepts({"id"}));
    EXPECT_FALSE(s.accepts({1, "id"}));
    // Each kind of argument fits its own parameter only.
    JavaSignature sound = JavaSignature::parse("(Ljava/lang/String;ZIF)V");
    EXPECT_TRUE(sound.accepts({"a.wav", true, 3, 0.5f}));
    // C++ would convert between bool, int and float silently; accepts() must not. So 1 is no
    // boolean, 1 is no float and true is no int.
    EXPECT_FALSE(sound.accepts({"a.wav", 1, 3, 0.5f}));
    EXPECT_FALSE(sound.accepts({"a.wav", true, 3, 1}));
    EXPECT_FALSE(sound.accepts({"a.wav", true, true, 0.5f}));
}

class JavaTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto t = std::make_unique<JavaTable>();
        // The plain pointer is taken before ownership moves to Java, because the tests still add
        // and remove functions. It is good until the backend is replaced.
        table_ = t.get();
        Java::shared().setBackend(std::move(t));
        // The trace outlives a test, and later checks count its events from zero.
        eng::Trace::shared().clear();
        logId_ = eng::logging::addListener([this](const std::string& l) { logs_.push_back(l); });
    }
    void TearDown() override {
        // The listener writes to this fixture's logs_, so it must be gone before the fixture is.
        eng::logging::removeListener(logId_);
        Java::shared().setBackend(nullptr);
    }
    JavaTable* table_ = nullptr;
    std::vector<std::string> logs_;
    int logId_ = 0;
};

TEST_F(JavaTableTest, CallsReachTheRegisteredFunctions) {
    std::vector<std::string> seen;
    table_->add(kActivity, "sendMSG_UmengAnalytics", "(Ljava/lang/String;I)V",
                [&](const JavaArgs& a) {
                    seen.push_back(a[0].text() + "/" + std::to_string(a[1].number()));
                    return true;  // ignored for a void method
                });
    table_->add(kTools, "isAppInstalled", "(Ljava/lang/String;)Z",
                [](const JavaArgs& a) { return a[0].text() == "com.installed"; });

    auto r = Java::shared().callStatic(kActivity, "sendMSG_UmengAnalytics",
                                       "(Ljava/lang/String;I)V", {"ChooseStoryLayer", 1});
    EXPECT_TRUE(r.found && r.called);
    // The function returned true, but the signature says void, so the answer's value stays false.
    EXPECT_FALSE(r.value);
    EXPECT_TRUE(
        Java::shared()
            .callStatic(kTools, "isAppInstalled", "(Ljava/lang/String;)Z", {"com.installed"})
            .value);
    EXPECT_FALSE(
        Java::shared().callStatic(kTools, "isAppInstalled", "(Ljava/lang/String;)Z", {""}).value);
    // Dots are taken as slashes.
    EXPECT_TRUE(Java::shared().findStatic("com.ovaleaf.nativetools.AndroidToolsForNative",
                                          "isAppInstalled", "(Ljava/lang/String;)Z"));
    // One entry: the lookups and calls of the other method did not reach this function.
    EXPECT_EQ(seen, std::vector<std::string>{"ChooseStoryLayer/1"});

    auto ev = eng::Trace::shared().events("java");
    // Three calls make three events. The dotted findStatic() above found its method and added
    // none.
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].str("class"), kActivity);
    EXPECT_EQ(ev[0].str("method"), "sendMSG_UmengAnalytics");
    EXPECT_EQ(ev[0].str("sig"), "(Ljava/lang/String;I)V");
    // Arguments are traced as a JSON list, so text is quoted and numbers are not.
    EXPECT_EQ(ev[0].str("args"), "[\"ChooseStoryLayer\",1]");
    EXPECT_EQ(ev[0].fields["found"], true);
    EXPECT_EQ(ev[1].fields["result"], true);
    EXPECT_TRUE(logs_.empty());

    // Booleans and floats reach the function as they were passed, and the trace.
    std::string got;
    // 0.25 is exact in binary, so it prints as 0.250000 through std::to_string and as 0.25 in the
    // trace, with no rounding noise.
    table_->add(kActivity, "playEffect", "(Ljava/lang/String;ZF)Z", [&](const JavaArgs& a) {
        got = a[0].text() + (a[1].flag() ? " loop " : " once ") + std::to_string(a[2].decimal());
        return true;
    });
    EXPECT_TRUE(Java::shared()
                    .callStatic(kActivity, "playEffect", "(Ljava/lang/String;ZF)Z",
                                {"pop.wav", true, 0.25f})
                    .value);
    EXPECT_EQ(got, "pop.wav loop 0.250000");
    // Events pile up within a test; the newest is at the back.
    EXPECT_EQ(eng::Trace::shared().events("java").back().str("args"), "[\"pop.wav\",true,0.25]");
}

// Not found is an answer, not an error: no log line here, false for bool calls.
TEST_F(JavaTableTest, MissingMethodsAreReportedNotLogged) {
    // The one entry differs from each row below in a single part: signature, class or letter case.
    // A match needs all three to be equal.
    table_->add(kActivity, "isNetWork", "()Z", [](const JavaArgs&) { return true; });
    struct Case {
        const char* cls;
        const char* name;
        const char* sig;
    } cases[] = {
        {kActivity, "isNetWork", "()V"},
        {kTools, "isNetWork", "()Z"},
        {kActivity, "isnetwork", "()Z"},
    };
    for (auto& c : cases) {
        auto m = Java::shared().findStatic(c.cls, c.name, c.sig);
        EXPECT_FALSE(m) << c.name << c.sig;
        // A method that was not found may still be called; it answers with everything false, so
        // callers need no check first.
        auto r = m.call();
        EXPECT_FALSE(r.found || r.called || r.value);
    }
    EXPECT_TRUE(logs_.empty());
    auto ev = eng::Trace::shared().events("java");
    // One event a row, although each row both looks up and calls.
    ASSERT_EQ(ev.size(), std::size(cases));
    EXPECT_EQ(ev[0].fields["found"], false);
    // A malformed signature is a mistake in the caller: said so, and not looked up.
    table_->add(kActivity, "broken", "(Z", [](const JavaArgs&) { return true; });
    // The table does hold an entry under this very signature, so the refusal comes from the
    // signature check and not from a failed lookup.
    EXPECT_FALSE(Java::shared().callStatic(kActivity, "broken", "(Z").found);
    EXPECT_EQ(logs_.size(), 1u);
    // Removal takes the same class, name and signature as add().
    table_->remove(kActivity, "isNetWork", "()Z");
    EXPECT_FALSE(Java::shared().callStatic(kActivity, "isNetWork", "()Z").found);
}

TEST_F(JavaTableTest, ArgumentsThatDontFitAreRefused) {
    int calls = 0;
    // Counts runs, so a total of 0 shows that a misfit is refused before the function is entered.
    auto count = [&](const JavaArgs&) { return ++calls, true; };
    table_->add(kActivity, "sendMSG_downApp", "(Ljava/lang/String;)V", count);
    table_->add(kActivity, "weird", "(J)V", count);
    table_->add(kActivity, "number", "()I", count);
    EXPECT_FALSE(
        Java::shared().callStatic(kActivity, "sendMSG_downApp", "(Ljava/lang/String;)V").called);
    EXPECT_FALSE(Java::shared()
                     .callStatic(kActivity, "sendMSG_downApp", "(Ljava/lang/String;)V", {7})
                     .called);
    // No argument fits a long parameter, so 7 is refused although it is a number.
    EXPECT_FALSE(Java::shared().callStatic(kActivity, "weird", "(J)V", {7}).called);
    // Here the empty argument list fits; it is the int result that cannot be delivered.
    EXPECT_FALSE(Java::shared().callStatic(kActivity, "number", "()I").called);
    EXPECT_EQ(calls, 0);
    // One line for each of the four refusals.
    EXPECT_EQ(logs_.size(), 4u);
    EXPECT_EQ(eng::Trace::shared().events("java")[0].str("error"), "arguments");
}

TEST_F(JavaTableTest, AThrowingMethodIsLoggedAndFails) {
    table_->add(kActivity, "isNetWork", "()Z",
                [](const JavaArgs&) -> bool { throw std::runtime_error("no radio"); });
    auto r = Java::shared().callStatic(kActivity, "isNetWork", "()Z");
    // found stays true because the lookup worked; called is false because the function did not
    // finish. The exception itself must not reach the caller.
    EXPECT_TRUE(r.found);
    EXPECT_FALSE(r.called || r.value);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find("isNetWork()Z threw no radio"), std::string::npos);
}

TEST_F(JavaTableTest, AFoundMethodOutlivesItsTableEntry) {
    table_->add(kActivity, "isNetWork", "()Z", [](const JavaArgs&) { return true; });
    auto m = Java::shared().findStatic(kActivity, "isNetWork", "()Z");
    // m has to carry the function itself, since its entry in the table is gone from here on.
    table_->clear();
    EXPECT_TRUE(m.call().value);
    // table_ dangles after this line and must not be used again in this test.
    Java::shared().setBackend(nullptr);  // the table that made it is gone too
    EXPECT_TRUE(m.call().value);
    // Setting a null backend does not leave the bridge empty: one that calls itself "table" stands
    // in.
    EXPECT_STREQ(Java::shared().backend().name(), "table");
}

}  // namespace
