#pragma once

#include <QRect>
#include <QString>

#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Rectangles and points as x,y w x h in failure messages.
inline std::ostream& operator<<(std::ostream& os, const QPoint& p) { return os << p.x() << ',' << p.y(); }
inline std::ostream& operator<<(std::ostream& os, const QRect& r) {
    return os << r.topLeft() << ' ' << r.width() << 'x' << r.height();
}
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << p; }
inline void PrintTo(const QRect& r, std::ostream* os) { *os << r; }
