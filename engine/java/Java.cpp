/*
 * Checks and carries out calls to static Java methods through a replaceable backend. findStatic()
 * normalises the class name, rejects malformed signatures and wraps what the backend finds in a
 * JavaMethod. Its call() matches the arguments against the parsed signature before invoking, and
 * records the outcome in the trace. The mutex guards only the backend pointer, not the lookups or
 * the calls.
 */
#include "engine/java/Java.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/java/table/JavaTable.h"
#include "engine/trace/Trace.h"

namespace eng {

// Reads parameters up to ')' and then one result type; bad input gives a signature with valid
// false. "(Ljava/lang/String;I)Z" gives the parameters Text and Int and the result Boolean.
JavaSignature JavaSignature::parse(const std::string& sig) {
    JavaSignature s;
    if (sig.size() < 3 || sig[0] != '(') return s;
    size_t i = 1;
    // One type at i; returns the kind and moves i past it, or Other with i = npos on bad input.
    auto type = [&](size_t& at) -> Kind {
        size_t start = at;
        while (at < sig.size() && sig[at] == '[') ++at;
        if (at >= sig.size()) {
            at = std::string::npos;
            return Kind::Other;
        }
        bool array = at > start;
        char c = sig[at];
        if (c == 'L') {
            size_t end = sig.find(';', at);
            if (end == std::string::npos || end == at + 1) {
                at = std::string::npos;
                return Kind::Other;
            }
            bool text = !array && sig.compare(at, end - at + 1, "Ljava/lang/String;") == 0;
            at = end + 1;
            return text ? Kind::Text : Kind::Other;
        }
        ++at;
        if (std::string("ZBCSIJFDV").find(c) == std::string::npos) {
            at = std::string::npos;
            return Kind::Other;
        }
        // Arrays are well formed but count as Other. No argument maps to Other, so accepts()
        // refuses any method that takes one.
        if (array) return Kind::Other;
        return c == 'Z'   ? Kind::Boolean
               : c == 'I' ? Kind::Int
               : c == 'F' ? Kind::Float
               : c == 'V' ? Kind::Void
                          : Kind::Other;
    };
    while (i < sig.size() && sig[i] != ')') {
        Kind k = type(i);
        if (i == std::string::npos || k == Kind::Void) return JavaSignature{};
        s.params.push_back(k);
    }
    if (i >= sig.size()) return JavaSignature{};
    ++i;
    s.result = type(i);
    // Catches trailing characters and also a missing or bad result type, which leaves i at npos.
    if (i != sig.size()) return JavaSignature{};
    s.valid = true;
    return s;
}

// Kinds must match exactly, with no widening: an int is refused for an F or J parameter.
bool JavaSignature::accepts(const JavaArgs& args) const {
    if (!valid || args.size() != params.size()) return false;
    for (size_t i = 0; i < args.size(); ++i) {
        const JavaArg& a = args[i];
        Kind want = a.isText()      ? Kind::Text
                    : a.isFlag()    ? Kind::Boolean
                    : a.isDecimal() ? Kind::Float
                                    : Kind::Int;
        if (params[i] != want) return false;
    }
    return true;
}

JavaMethod::JavaMethod(std::string cls, std::string name, std::string sig,
                       std::unique_ptr<Impl> impl)
    : class_(std::move(cls)),
      name_(std::move(name)),
      sig_(std::move(sig)),
      impl_(std::move(impl)) {}
JavaMethod::JavaMethod(JavaMethod&&) noexcept = default;
JavaMethod& JavaMethod::operator=(JavaMethod&&) noexcept = default;
JavaMethod::~JavaMethod() = default;

JavaResult JavaMethod::call(const JavaArgs& args) const {
    Json::Value f(Json::objectValue);
    f["class"] = class_;
    f["method"] = name_;
    f["sig"] = sig_;
    Json::Value list(Json::arrayValue);
    for (const auto& a : args)
        list.append(a.isText()      ? Json::Value(a.text())
                    : a.isFlag()    ? Json::Value(a.flag())
                    : a.isDecimal() ? Json::Value(double(a.decimal()))
                                    : Json::Value(a.number()));
    f["args"] = list;
    f["found"] = found();

    JavaResult r;
    r.found = found();
    if (r.found) {
        JavaSignature s = JavaSignature::parse(sig_);
        using K = JavaSignature::Kind;
        // Only void and boolean results can be handed back through JavaResult, so other result
        // types are refused before the backend is reached.
        if (!s.accepts(args) || (s.result != K::Void && s.result != K::Boolean)) {
            log("java: %s.%s%s can't be called with these %zu argument(s)", class_.c_str(),
                name_.c_str(), sig_.c_str(), args.size());
            f["error"] = "arguments";
        } else {
            r.called = impl_->invoke(args, s.result, r.value);
            if (!r.called) {
                // The backend may have written to the value before failing, and a failed call must
                // report false.
                r.value = false;
                f["error"] = "exception";
            }
            if (s.result == K::Boolean) f["result"] = r.value;
        }
    }
    // Reached on every path, so missing methods and refused calls leave a record too.
    Trace::shared().record("java", f);
    return r;
}

Java& Java::shared() {
    // Never deleted, so it can still be used while static objects are being destroyed at exit.
    static Java* java = new Java;
    return *java;
}

Java::Java() : backend_(std::make_shared<JavaTable>()) {}

void Java::setBackend(std::unique_ptr<JavaBackend> backend) {
    // The replacement is built before the lock is taken, which keeps the locked part to the
    // pointer's assignment.
    std::shared_ptr<JavaBackend> next =
        backend ? std::shared_ptr<JavaBackend>(std::move(backend)) : std::make_shared<JavaTable>();
    std::lock_guard lock(mutex_);
    backend_ = std::move(next);
}

// The lock covers reading the pointer, not using the result. The reference holds only until
// setBackend() replaces the backend, so don't store it.
JavaBackend& Java::backend() {
    std::lock_guard lock(mutex_);
    return *backend_;
}

JavaMethod Java::findStatic(const std::string& cls, const std::string& name,
                            const std::string& sig) {
    std::string slashed = cls;
    std::replace(slashed.begin(), slashed.end(), '.', '/');
    // A malformed signature never reaches a JVM, which may not take it kindly.
    if (!JavaSignature::parse(sig).valid) {
        log("java: \"%s\" is not a method signature (%s.%s)", sig.c_str(), slashed.c_str(),
            name.c_str());
        // With no Impl the method reads as not found, and call() on it still records the attempt.
        return JavaMethod(slashed, name, sig, nullptr);
    }
    std::shared_ptr<JavaBackend> b;
    {
        // The copied pointer keeps this backend alive if another thread replaces it during the
        // lookup. Searching outside the lock also lets a backend call back into Java without
        // deadlocking.
        std::lock_guard lock(mutex_);
        b = backend_;
    }
    return JavaMethod(slashed, name, sig, b->findStatic(slashed, name, sig));
}

JavaResult Java::callStatic(const std::string& cls, const std::string& name, const std::string& sig,
                            const JavaArgs& args) {
    return findStatic(cls, name, sig).call(args);
}

}  // namespace eng
