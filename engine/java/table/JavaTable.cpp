/*
 * Finds C++ functions by the exact triple of class, name and signature and calls them in place of
 * static Java methods. The mutex covers the map only: findStatic() returns a TableMethod that
 * shares ownership of the function, and invoke() runs without the lock, so a function may itself
 * add, remove or clear entries.
 */
#include "engine/java/table/JavaTable.h"

#include <exception>

#include "engine/base/Log.h"

namespace eng {

namespace {
class TableMethod : public JavaMethod::Impl {
  public:
    TableMethod(std::shared_ptr<JavaTable::Function> fn, std::string what)
        : fn_(std::move(fn)), what_(std::move(what)) {}
    bool invoke(const JavaArgs& args, JavaSignature::Kind result, bool& value) override {
        try {
            // The result goes to a local first, so value stays as it was if the function throws.
            // After a void method it is false.
            bool r = (*fn_)(args);
            value = result == JavaSignature::Kind::Boolean && r;
            return true;
        } catch (const std::exception& e) {
            log("java: %s threw %s", what_.c_str(), e.what());
        } catch (...) {
            log("java: %s threw", what_.c_str());
        }
        return false;
    }

  private:
    std::shared_ptr<JavaTable::Function> fn_;  // stays callable if the table entry goes
    std::string what_;
};
}  // namespace

std::unique_ptr<JavaMethod::Impl> JavaTable::findStatic(const std::string& cls,
                                                        const std::string& name,
                                                        const std::string& sig) {
    std::lock_guard lock(mutex_);
    auto it = functions_.find(Key{cls, name, sig});
    if (it == functions_.end()) return nullptr;
    return std::make_unique<TableMethod>(it->second, cls + "." + name + sig);
}

void JavaTable::add(const std::string& cls, const std::string& name, const std::string& sig,
                    Function fn) {
    std::lock_guard lock(mutex_);
    // A new shared object replaces the old one, so methods found earlier go on calling the
    // previous function.
    functions_[Key{cls, name, sig}] = std::make_shared<Function>(std::move(fn));
}

void JavaTable::remove(const std::string& cls, const std::string& name, const std::string& sig) {
    std::lock_guard lock(mutex_);
    functions_.erase(Key{cls, name, sig});
}

void JavaTable::clear() {
    std::lock_guard lock(mutex_);
    functions_.clear();
}

}  // namespace eng
