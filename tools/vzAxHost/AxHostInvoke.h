#pragma once
// Late-bound calls on a control: a method found by name and argument count,
// its arguments converted from text to the parameter types the control's
// meta-object declares, the result turned back into text. Properties read
// and written by name. Nothing here knows the control's classes.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace axhost {

// Calls object.method(args...) on the caller's thread. False with `error`
// when no public method of that name takes that many arguments, or an
// argument does not convert.
bool InvokeByName(QObject* object, const QString& method, const QStringList& args, QVariant* result,
                  QString* error);

// A value as text: booleans "true"/"false", maps as "key=value,..." sorted.
QString ValueText(const QVariant& value);

// Sets a property from text, converted to the property's type.
bool SetPropertyText(QObject* object, const QString& name, const QString& text, QString* error);

// Connects `signal` (by name) of object to counter's Hit() slot.
bool ConnectByName(QObject* object, const QString& signal, QObject* counter, QString* error);

}  // namespace axhost
