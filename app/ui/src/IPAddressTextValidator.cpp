/*
 * Deletes a dotted-number match from a copy of the text and accepts when nothing is left, so empty
 * text and "1.2.3." pass too.
 */
#include "ui/IPAddressTextValidator.h"

#include <QRegularExpression>

bool IPAddressTextValidator::validate(const QString* text) const
{
    if (!text)
        return false;
    static const QRegularExpression address(
        QStringLiteral("^(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])[\\.]){3,}"
                       "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])?\\z"));
    QString rest = *text;
    rest.replace(address, QString());
    return rest.isEmpty();
}
