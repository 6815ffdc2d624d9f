#pragma once
// Where the tests leave the pictures the README shows (scripts/update-pictures
// copies them into docs/).
#include <QDir>
#include <QString>

inline QString Picture_Path(const QString& name) {
    QDir().mkpath(QStringLiteral(KOLVEX_PICTURE_DIR));
    return QStringLiteral(KOLVEX_PICTURE_DIR "/") + name;
}
