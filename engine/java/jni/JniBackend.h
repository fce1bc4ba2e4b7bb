#pragma once
// Static methods of a running JVM, through JNI (see Jni.h for the VM).
#include "engine/java/Java.h"

namespace eng {

class JniBackend : public JavaBackend {
  public:
    const char* name() const override { return "jni"; }
    std::unique_ptr<JavaMethod::Impl> findStatic(const std::string& cls, const std::string& name,
                                                 const std::string& sig) override;
};

}  // namespace eng
