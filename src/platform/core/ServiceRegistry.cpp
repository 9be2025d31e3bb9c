#include "platform/core/ServiceRegistry.h"

#include <map>
#include <mutex>

namespace {

struct Entry {
    std::shared_ptr<void> service;
    quint64 order = 0; // when it was installed or made
};

struct Registry {
    std::mutex lock;
    std::map<std::type_index, Entry> installed;
    std::map<std::type_index, Entry> defaults;
    quint64 nextOrder = 1;

    // At the end of the program the services go one by one: the installed ones (the host's and
    // the tests' swaps, which may use any default) first, then the defaults; each group newest
    // first, as a service may use those in force when it came. Each is taken out before it
    // goes, so what it looks up while it goes is still there, and a default it makes anew goes
    // after it.
    ~Registry() {
        while (std::shared_ptr<void> service = takeLast()) {
            // Released outside the lock: its destructor may use other services.
            service.reset();
        }
    }

    void put(std::map<std::type_index, Entry>& entries, std::type_index type,
             std::shared_ptr<void> service) {
        if (service)
            entries[type] = Entry{std::move(service), nextOrder++};
        else
            entries.erase(type);
    }

    std::shared_ptr<void> takeLast() {
        std::lock_guard guard(lock);
        for (auto* entries : {&installed, &defaults}) {
            auto last = entries->end();
            for (auto it = entries->begin(); it != entries->end(); ++it)
                if (last == entries->end() || it->second.order > last->second.order)
                    last = it;
            if (last != entries->end()) {
                std::shared_ptr<void> service = std::move(last->second.service);
                entries->erase(last);
                return service;
            }
        }
        return nullptr;
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

namespace Services {

void setService(std::type_index type, std::shared_ptr<void> service) {
    Registry& r = registry();
    std::shared_ptr<void> replaced;
    {
        std::lock_guard lock(r.lock);
        if (auto it = r.installed.find(type); it != r.installed.end())
            replaced = std::move(it->second.service);
        r.put(r.installed, type, std::move(service));
    }
}

void setDefaultService(std::type_index type, std::shared_ptr<void> service) {
    Registry& r = registry();
    std::shared_ptr<void> replaced;
    {
        std::lock_guard lock(r.lock);
        if (auto it = r.defaults.find(type); it != r.defaults.end())
            replaced = std::move(it->second.service);
        r.put(r.defaults, type, std::move(service));
    }
}

std::shared_ptr<void> service(std::type_index type) {
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    if (auto it = r.installed.find(type); it != r.installed.end())
        return it->second.service;
    if (auto it = r.defaults.find(type); it != r.defaults.end())
        return it->second.service;
    return nullptr;
}

std::shared_ptr<void> serviceOrDefault(std::type_index type,
                                       const std::function<std::shared_ptr<void>()>& makeDefault) {
    if (auto found = service(type))
        return found;
    // Made outside the lock, so a default may use other services; the first one kept wins.
    std::shared_ptr<void> made = makeDefault();
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    if (auto it = r.installed.find(type); it != r.installed.end())
        return it->second.service;
    if (auto it = r.defaults.find(type); it != r.defaults.end() && it->second.service)
        return it->second.service;
    r.put(r.defaults, type, made);
    return made;
}

} // namespace Services
