#pragma once
// Calls into the app's Java side: find a static method by class (slash form),
// name and JNI signature, then call it with texts and ints, for no result or a
// boolean. A backend does the finding: JNI on a phone or in a JVM, an
// in-process table on the desktop and in tests.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace eng {

// One argument: a text (becomes a java.lang.String), an int, a boolean or a float.
class JavaArg {
  public:
    JavaArg(const char* text) : v_(std::string(text ? text : "")) {}
    JavaArg(std::string text) : v_(std::move(text)) {}
    JavaArg(int32_t number) : v_(number) {}
    JavaArg(bool flag) : v_(flag) {}
    JavaArg(float decimal) : v_(decimal) {}

    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isNumber() const { return std::holds_alternative<int32_t>(v_); }
    bool isFlag() const { return std::holds_alternative<bool>(v_); }
    bool isDecimal() const { return std::holds_alternative<float>(v_); }
    const std::string& text() const { return std::get<std::string>(v_); }
    int32_t number() const { return std::get<int32_t>(v_); }
    bool flag() const { return std::get<bool>(v_); }
    float decimal() const { return std::get<float>(v_); }

  private:
    std::variant<std::string, int32_t, bool, float> v_;
};
using JavaArgs = std::vector<JavaArg>;

// The shape of a JNI method signature, as far as calls from here care.
struct JavaSignature {
    enum class Kind { Void, Boolean, Int, Float, Text, Other };
    bool valid = false;
    std::vector<Kind> params;
    Kind result = Kind::Other;

    static JavaSignature parse(const std::string& sig);
    // The arguments fit the parameters one by one.
    bool accepts(const JavaArgs& args) const;
};

struct JavaResult {
    bool found = false;   // the method is there
    bool called = false;  // it ran and returned without an exception
    bool value = false;   // its boolean result (false for void methods and failures)
};

// A static method that a backend found, or the record of one it didn't.
class JavaMethod {
  public:
    // What a backend provides for one found method. invoke() returns false when
    // the call raised an exception (the backend clears and logs it).
    class Impl {
      public:
        virtual ~Impl() = default;
        virtual bool invoke(const JavaArgs& args, JavaSignature::Kind result, bool& value) = 0;
    };

    JavaMethod(std::string cls, std::string name, std::string sig, std::unique_ptr<Impl> impl);
    JavaMethod(JavaMethod&&) noexcept;
    JavaMethod& operator=(JavaMethod&&) noexcept;
    ~JavaMethod();

    explicit operator bool() const { return impl_ != nullptr; }
    bool found() const { return impl_ != nullptr; }
    const std::string& className() const { return class_; }
    const std::string& name() const { return name_; }
    const std::string& signature() const { return sig_; }

    // Calls the method; records {"ev":"java",...} whether it was found or not.
    // Arguments that don't fit the signature are refused (logged), not passed.
    JavaResult call(const JavaArgs& args = {}) const;

  private:
    std::string class_, name_, sig_;
    std::unique_ptr<Impl> impl_;
};

class JavaBackend {
  public:
    virtual ~JavaBackend() = default;
    virtual const char* name() const = 0;
    // Null when there is no such class or method. Reports nothing itself:
    // whether a missing method deserves a log line is the caller's business.
    virtual std::unique_ptr<JavaMethod::Impl> findStatic(const std::string& cls,
                                                         const std::string& name,
                                                         const std::string& sig) = 0;
};

class Java {
  public:
    // Starts with an empty table: every method is missing until one is set.
    static Java& shared();

    void setBackend(std::unique_ptr<JavaBackend> backend);  // null: an empty table again
    JavaBackend& backend();

    // `cls` in slash form ("com/ovaleaf/nativetools/AndroidToolsForNative"); dots are accepted.
    JavaMethod findStatic(const std::string& cls, const std::string& name, const std::string& sig);
    // findStatic and call in one step.
    JavaResult callStatic(const std::string& cls, const std::string& name, const std::string& sig,
                          const JavaArgs& args = {});

  private:
    Java();
    std::mutex mutex_;
    std::shared_ptr<JavaBackend> backend_;
};

}  // namespace eng
