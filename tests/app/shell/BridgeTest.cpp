/*
 * Sends calls through the JNI helpers and the analytics wrapper to the harness's Java side, which
 * records them and can be told to drop a method. A dropped method gives false and a log line,
 * except for analytics, which log nothing.
 */
#include "AppHarness.h"
#include "shell/JNItools.h"
#include "shell/OVUmeng.h"

TEST_F(AppTest, JavaCallsReachTheirClassesAndMissingMethodsAreLogged) {
    JNItools::callJavaStaticStringMathod("sendMSG_UpdateMediaImages", "");
    EXPECT_TRUE(JNItools::callJavaStaticStringMathodgetbool("isAppInstalled", "x") == false);
    java.installed.insert("com.example.app");
    EXPECT_TRUE(JNItools::callJavaStaticStringMathodgetbool("isAppInstalled", "com.example.app"));
    EXPECT_TRUE(JNItools::callJavaStaticVoidMathodgetbool("isNetWork"));
    ASSERT_EQ(java.callsOf("sendMSG_UpdateMediaImages").size(), 1u);
    EXPECT_EQ(java.callsOf("sendMSG_UpdateMediaImages")[0].args, std::vector<std::string>{""});

    java.drop(JNItools::kActivityClass, "isNetWork", "()Z");
    EXPECT_FALSE(JNItools::callJavaStaticVoidMathodgetbool("isNetWork"));
    JNItools::callJavaStaticVoidMathod("noSuchMethod");
    int missing = 0;
    for (auto& e : events("log")) missing += e.str("text") == "jni:此方法不存在";
    // One line for the dropped isNetWork and one for noSuchMethod.
    EXPECT_EQ(missing, 2);

    OVUmeng::beginLogPageView("ChooseStoryLayer");
    OVUmeng::event("mainPage-ClickParentRead");
    // The number after the colon is 1 for the start of a page view and 0 for a plain event.
    EXPECT_EQ(analytics(),
              (std::vector<std::string>{"ChooseStoryLayer:1", "mainPage-ClickParentRead:0"}));
    java.drop(JNItools::kActivityClass, "sendMSG_UmengAnalytics", "(Ljava/lang/String;I)V");
    // Earlier calls have logged already, so the count is compared with this one and not with zero.
    size_t logs = events("log").size();
    OVUmeng::endLogPageView("ChooseStoryLayer");
    EXPECT_EQ(events("log").size(), logs);  // analytics stay silent when missing
}
