/*
 * Resolves keys to objects through bindings, each of which holds the bound type, a `Scope` and a
 * type-erased factory. `resolve` chooses by scope: a per-request binding runs its factory every
 * time, a singleton's object is kept in `singletons_`, and a per-member object comes only from
 * `memberObjects_`. `makeNew` always runs the factory, and for a per-member binding it stores the
 * result. Both paths run factories through `runBinding`, which counts nesting depth to catch
 * cycles. Rebinding a key drops whatever object its old scope kept.
 */
#include "platform/di/Injector.h"

#include <cxxabi.h>

#include <cstdlib>

namespace tovrin {

namespace injector_detail {

QString demangledName(const char* mangled) {
    int status = 0;
    // With a null buffer, `__cxa_demangle` allocates the result; status 0 means success, and on
    // any failure the raw mangled name is used instead.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

QString typeName(const std::type_info& type) {
    return demangledName(type.name());
}

}  // namespace injector_detail

QString Key::description() const {
    if (const auto* type = std::get_if<std::type_index>(&value_)) {
        return injector_detail::demangledName(type->name());
    }
    // Quotes mark string keys, so `"Foo"` reads apart from a type named Foo in messages.
    return '"' + std::get<QString>(value_) + '"';
}

size_t Key::hash() const {
    // Equality compares the variant, so a type key never equals a string key even if their hashes
    // collide.
    if (const auto* type = std::get_if<std::type_index>(&value_)) return type->hash_code();
    return qHash(std::get<QString>(value_));
}

void Injector::setBinding(const Key& key, const std::type_info& type, Scope scope, ErasedFactory factory) {
    bindings_.insert_or_assign(key, Binding{std::type_index(type), scope, std::move(factory)});
    // Dropping the kept objects makes the next request use the new binding instead of an object
    // from the old one.
    singletons_.erase(key);
    std::erase_if(memberObjects_, [&key](const auto& kept) { return kept.first == key; });
}

const Injector::Binding* Injector::bindingFor(const Key& key, const std::type_info& type) const {
    const auto found = bindings_.find(key);
    if (found == bindings_.end()) return nullptr;
    // A mismatch stops here, before the caller casts the erased pointer to the wrong type.
    TVR_ASSERT(found->second.type == std::type_index(type), "The container binds " + key.description() +
                                                                " to another type than " +
                                                                injector_detail::typeName(type));
    return &found->second;
}

std::shared_ptr<void> Injector::resolve(const Key& key, const std::type_info& type,
                                        const Arguments& arguments, const Builder& buildUnbound) {
    const Binding* binding = bindingFor(key, type);
    // With no binding, only `buildUnbound` can make the object; string-key requests pass none, so
    // `runBinding` asserts.
    if (!binding) return runBinding(key, nullptr, arguments, buildUnbound);
    switch (binding->scope) {
        case Scope::PerRequest:
            return runBinding(key, binding, arguments, buildUnbound);
        case Scope::PerMember:
            // Per-member keys never build here; this is null until `make` stored an object.
            return memberObject(key);
        case Scope::Singleton:
            break;
    }
    if (const auto kept = singletons_.find(key); kept != singletons_.end()) return kept->second;
    std::shared_ptr<void> object = runBinding(key, binding, arguments, buildUnbound);
    // A null result is not cached, so the factory runs again on the next request.
    if (object) singletons_.insert_or_assign(key, object);
    return object;
}

std::shared_ptr<void> Injector::makeNew(const Key& key, const std::type_info& type,
                                        const Arguments& arguments, const Builder& buildUnbound) {
    const Binding* binding = bindingFor(key, type);
    // The scope is read before the factory runs, because the factory may rebind the key and change
    // what `binding` points to.
    const bool perMember = binding && binding->scope == Scope::PerMember;
    std::shared_ptr<void> object = runBinding(key, binding, arguments, buildUnbound);
    if (perMember) keepMemberObject(key, object);
    return object;
}

std::shared_ptr<void> Injector::runBinding(const Key& key, const Binding* binding, const Arguments& arguments,
                                           const Builder& buildUnbound) {
    TVR_ASSERT(binding || buildUnbound, "The container has no binding for " + key.description());
    // The depth counts every nested factory call, not just repeats of one key, so any chain more
    // than 64 levels deep also trips this.
    TVR_ASSERT(depth_ < 64, "The container is resolving " + key.description() + " in a cycle");
    ++depth_;
    // A factory may rebind keys, so it runs from a copy.
    std::shared_ptr<void> object =
        binding ? ErasedFactory(binding->factory)(*this, arguments) : buildUnbound();
    --depth_;
    return object;
}

std::shared_ptr<void> Injector::memberObject(const Key& key) const {
    // A linear search over a vector keeps the objects in the order they were made, which
    // `endMemberScope` relies on.
    for (const auto& [kept, object] : memberObjects_) {
        if (kept == key) return object;
    }
    return nullptr;
}

void Injector::keepMemberObject(const Key& key, std::shared_ptr<void> object) {
    for (auto& [kept, current] : memberObjects_) {
        // Replacing in place keeps the key's original position in the ending order.
        if (kept == key) {
            current = std::move(object);
            return;
        }
    }
    memberObjects_.emplace_back(key, std::move(object));
}

void Injector::endMemberScope(const std::function<void(const Key&)>& afterEach) {
    std::vector<std::pair<Key, std::shared_ptr<void>>> ending;
    // Swapping first means objects made during destruction or `afterEach` go into a fresh list and
    // outlive this scope's end.
    ending.swap(memberObjects_);
    for (auto& [key, object] : ending) {
        object.reset();
        if (afterEach) afterEach(key);
    }
}

}  // namespace tovrin
