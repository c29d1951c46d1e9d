#pragma once

#include <functional>
#include <string>

class QWidget;

// Form classes registered by name, so a caller can create one it knows only by its name.
namespace platform {

using FormFactory = std::function<QWidget *(QWidget *parent)>;

void RegisterFormClass(const std::string &name, FormFactory factory);
// A new form of the named class, or null when no class has that name.
QWidget *CreateFormByName(const std::string &name, QWidget *parent);

}  // namespace platform
