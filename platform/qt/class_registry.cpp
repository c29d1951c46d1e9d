#include "platform/qt/class_registry.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, FormFactory> factories;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

void RegisterFormClass(const std::string &name, FormFactory factory)
{
    std::lock_guard guard(registry().mutex);
    registry().factories[name] = std::move(factory);
}

QWidget *CreateFormByName(const std::string &name, QWidget *parent)
{
    FormFactory factory;
    {
        std::lock_guard guard(registry().mutex);
        auto it = registry().factories.find(name);
        if (it == registry().factories.end()) return nullptr;
        factory = it->second;
    }
    return factory(parent);
}

}  // namespace platform
