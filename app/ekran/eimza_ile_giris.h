#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace mirvane {

// The e-signature login: the login-choice window, then the card signing
// window with the login task. The success message, or absent when the user
// cancelled either window or `ust` went away meanwhile.
QCoro::Task<std::optional<QString>> eimzaIleGiris(QWidget *ust);

} // namespace mirvane
