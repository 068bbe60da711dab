/*
 * Runs calls, property writes and signal hookups on a QObject, all chosen by name from text at run
 * time. Convert turns each text argument into the parameter or property type that the meta-object
 * reports. InvokeByName calls the method through QMetaMethod::invoke, and ValueText turns its
 * result back into text. SetPropertyText writes a property the same way. ConnectByName hooks a
 * signal to a counter object's Hit() slot.
 */
#include "AxHostInvoke.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <array>

namespace axhost {

namespace {

// Text converted to a meta type; numbers may be given in hex ("0x5").
bool Convert(const QString& text, QMetaType type, QVariant* out) {
  // All four integer types go through a 64-bit unsigned value first. The QVariant conversion then
  // narrows it to the target type.
  if (type.id() == QMetaType::UInt || type.id() == QMetaType::Int || type.id() == QMetaType::LongLong ||
      type.id() == QMetaType::ULongLong) {
    bool ok = false;
    // Base 0 follows the C rules, so "0x10" gives 16 and a leading 0 means octal ("010" gives 8).
    // A leading minus is parsed as signed, and its bits are then kept in the unsigned value.
    const qulonglong v = text.startsWith(QLatin1String("-")) ? static_cast<qulonglong>(text.toLongLong(&ok, 0))
                                                            : text.toULongLong(&ok, 0);
    if (!ok) return false;
    QVariant n = QVariant::fromValue(v);
    if (!n.convert(type)) return false;
    *out = n;
    return true;
  }
  // Byte arrays are given as hex digits, for example "0a0b".
  if (type.id() == QMetaType::QByteArray) {
    *out = QVariant(QByteArray::fromHex(text.toLatin1()));
    return true;
  }
  // Never fails: any text other than "true" or "1" gives false.
  if (type.id() == QMetaType::Bool) {
    *out = QVariant(text == QLatin1String("true") || text == QLatin1String("1"));
    return true;
  }
  // Every other type is whatever QVariant can convert a string into. It fails when no such
  // conversion exists.
  QVariant v(text);
  if (!v.convert(type)) return false;
  *out = v;
  return true;
}

}  // namespace

bool InvokeByName(QObject* object, const QString& method, const QStringList& args, QVariant* result,
                  QString* error) {
  const QMetaObject* mo = object->metaObject();
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.methodType() != QMetaMethod::Method || m.access() != QMetaMethod::Public) continue;
    // The first public method whose name and argument count both match is used. If its arguments
    // do not convert, the function returns at once and tries no other overload.
    if (QString::fromLatin1(m.name()) != method || m.parameterCount() != args.size()) continue;
    // invoke takes at most six arguments, so a longer list ends the search and gives the "no
    // method" error.
    if (args.size() > 6) break;
    std::array<QVariant, 6> values;
    // Slots past args.size() stay as empty QGenericArgument values, which invoke ignores.
    std::array<QGenericArgument, 6> generic{};
    for (int a = 0; a < args.size(); ++a) {
      const auto k = static_cast<std::size_t>(a);
      if (!Convert(args[a], m.parameterMetaType(a), &values[k])) {
        *error = QStringLiteral("argument %1 of %2 does not convert").arg(a + 1).arg(method);
        return false;
      }
      generic[k] = QGenericArgument(m.parameterMetaType(a).name(), values[k].constData());
    }
    // ret is built with the return type, so ret.data() points to storage of the right type for
    // invoke to write into. For a void method, no return argument is passed.
    QVariant ret(m.returnMetaType());
    const QGenericReturnArgument r =
        m.returnMetaType().id() == QMetaType::Void ? QGenericReturnArgument()
                                                   : QGenericReturnArgument(m.typeName(), ret.data());
    if (!m.invoke(object, Qt::DirectConnection, r, generic[0], generic[1], generic[2], generic[3], generic[4],
                  generic[5])) {
      *error = QStringLiteral("%1 could not be called").arg(method);
      return false;
    }
    *result = ret;
    return true;
  }
  *error = QStringLiteral("no method %1 with %2 arguments").arg(method).arg(args.size());
  return false;
}

QString ValueText(const QVariant& value) {
  if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.metaType().id() == QMetaType::QVariantMap) {
    QStringList parts;
    const QVariantMap map = value.toMap();
    // QVariantMap keeps its keys sorted, so the pairs come out in key order. Nested maps are
    // written the same way, one level inside another.
    for (auto it = map.begin(); it != map.end(); ++it) parts << it.key() + QLatin1Char('=') + ValueText(it.value());
    return parts.join(QLatin1Char(','));
  }
  return value.toString();
}

bool SetPropertyText(QObject* object, const QString& name, const QString& text, QString* error) {
  const QMetaObject* mo = object->metaObject();
  const int i = mo->indexOfProperty(name.toLatin1().constData());
  if (i < 0) {
    *error = QStringLiteral("no property %1").arg(name);
    return false;
  }
  QVariant v;
  // write also fails for a property that cannot be written, and that gives the same error.
  if (!Convert(text, mo->property(i).metaType(), &v) || !mo->property(i).write(object, v)) {
    *error = QStringLiteral("property %1 not written").arg(name);
    return false;
  }
  return true;
}

bool ConnectByName(QObject* object, const QString& signal, QObject* counter, QString* error) {
  const QMetaObject* mo = object->metaObject();
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    // Signals of the same name are tried in turn until one connects. Each successful call adds one
    // more connection.
    if (m.methodType() != QMetaMethod::Signal || QString::fromLatin1(m.name()) != signal) continue;
    const QMetaMethod hit = counter->metaObject()->method(counter->metaObject()->indexOfSlot("Hit()"));
    if (QObject::connect(object, m, counter, hit, Qt::DirectConnection)) return true;
  }
  *error = QStringLiteral("no event %1").arg(signal);
  return false;
}

}  // namespace axhost
