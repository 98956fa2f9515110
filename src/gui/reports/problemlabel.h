#pragma once
// A red line under a field that says why its value is refused; hidden until there is a reason.

#include <QLabel>

namespace zuka {

inline QLabel* NewProblemLabel(const char* objectName) {
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00000"));
    label->hide();
    return label;
}

} // namespace zuka
