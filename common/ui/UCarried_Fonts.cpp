#include "UCarried_Fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <QtGlobal>

// The resource lives in a static library: its registration must be pulled in
// by name, from outside any namespace.
static void Init_Font_Resource() {
    Q_INIT_RESOURCE(carried_fonts);
}

namespace {

struct TCarried {
    bool Ok = true;
    QString Sans, Mono;
};

const TCarried& Carried() {
    static const TCarried carried = [] {
        Init_Font_Resource();
        TCarried c;
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                 "DejaVuSansMono.ttf"}) {
            const QString path = QStringLiteral(":/carried-fonts/") + QLatin1String(file);
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (id < 0 || families.isEmpty()) {
                qWarning("The carried font %s could not be registered", file);
                c.Ok = false;
                continue;
            }
            QString& slot =
                QLatin1String(file).startsWith(QLatin1String("DejaVuSansMono")) ? c.Mono : c.Sans;
            if (slot.isEmpty())
                slot = families.front();
        }
        // Names Qt falls back on when a font failed: the same faces if the
        // system has them.
        if (c.Sans.isEmpty())
            c.Sans = QStringLiteral("DejaVu Sans");
        if (c.Mono.isEmpty())
            c.Mono = QStringLiteral("DejaVu Sans Mono");
        return c;
    }();
    return carried;
}

} // namespace

bool Register_Carried_Fonts() {
    return Carried().Ok;
}

QString Carried_Sans_Family() {
    return Carried().Sans;
}

QString Carried_Mono_Family() {
    return Carried().Mono;
}
