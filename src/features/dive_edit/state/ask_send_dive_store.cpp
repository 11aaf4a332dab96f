#include "features/dive_edit/state/ask_send_dive_store.h"

#include <QSettings>

AskSendDiveStore::AskSendDiveStore(std::optional<QString> accountKey)
    : m_key(QStringLiteral("ask_send_dive_after_save"))
{
    QString account = accountKey.value_or(QString()).trimmed();
    if (!account.isEmpty()) {
        // The preference file reads "/" and "\\" as group separators: escaped,
        // an id can only name its own flag, never another group's key.
        account.replace(u'%', QStringLiteral("%25"));
        account.replace(u'/', QStringLiteral("%2F"));
        account.replace(u'\\', QStringLiteral("%5C"));
        m_key += u'_' + account;
    }
}

bool AskSendDiveStore::load() const
{
    const QVariant value = QSettings().value(m_key);
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool();
    // The preference file keeps flags as the words true and false; anything
    // else in it was not written by this store.
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString() != QLatin1String("false");
    return true;
}

void AskSendDiveStore::save(bool ask) const
{
    // A preference that cannot be written only means the question comes again.
    QSettings().setValue(m_key, ask);
}
