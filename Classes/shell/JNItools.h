#pragma once
// Every call from the app into its Java side, by method name and JNI signature.
// A method that isn't there is logged ("jni:此方法不存在") and a bool call then
// answers false.
namespace JNItools {

inline constexpr const char* kActivityClass = "com/ovaleaf/story/tinyfolio/PindleGameActivity";
inline constexpr const char* kToolsClass = "com/ovaleaf/nativetools/AndroidToolsForNative";

// activity, "()V"
void callJavaStaticVoidMathod(const char* name);
// activity, "(Ljava/lang/String;)V"
void callJavaStaticStringMathod(const char* name, const char* text);
// activity, "()Z"
bool callJavaStaticVoidMathodgetbool(const char* name);
// tools class, "(Ljava/lang/String;)Z"
bool callJavaStaticStringMathodgetbool(const char* name, const char* text);
// Asks the Java side whether to close the app ("sendMSG_ColoseAPPDialog").
void callJavaPaseKeyBack();

}  // namespace JNItools
