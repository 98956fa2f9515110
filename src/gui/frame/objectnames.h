#pragma once
// Controls, menus and actions go by names, so that tests and scripts find them as a user does.

#include <QObject>

#include <initializer_list>
#include <utility>

namespace zuka {

inline void NameObjects(std::initializer_list<std::pair<QObject*, const char*>> names) {
    for (const auto& [object, name] : names)
        object->setObjectName(QLatin1String(name));
}

} // namespace zuka
