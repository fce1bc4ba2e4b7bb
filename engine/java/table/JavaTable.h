#pragma once
// The Java side as a table of C++ functions, for the desktop host and tests.
// A function stands for one static method; its bool is the result of a "...Z"
// method and is ignored for "...V". A function that throws behaves like a Java
// method that raised an exception: logged, and the call counts as failed.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "engine/java/Java.h"

namespace eng {

class JavaTable : public JavaBackend {
  public:
    using Function = std::function<bool(const JavaArgs& args)>;

    const char* name() const override { return "table"; }
    std::unique_ptr<JavaMethod::Impl> findStatic(const std::string& cls, const std::string& name,
                                                 const std::string& sig) override;

    // Replaces any function already there for the same class, name and signature.
    void add(const std::string& cls, const std::string& name, const std::string& sig, Function fn);
    void remove(const std::string& cls, const std::string& name, const std::string& sig);
    void clear();

  private:
    using Key = std::tuple<std::string, std::string, std::string>;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<Function>> functions_;
};

}  // namespace eng
