#pragma once

#include "ControlNames.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <span>
#include <string_view>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace console {

class MonitorView;

enum class Kind { Frame, Label, TextBox, List, Button, Monitor };

// One control of the main window: where it sits (relative to its frame, or to
// the window when parent is empty), what it says, its font size in points
// (0 takes the font of what holds it) and its tooltip.
struct ControlSpec {
    const char* name;
    Kind kind;
    const char* parent;
    int x, y, w, h;
    const char* caption;
    double fontPt;
    const char* tooltip;
};

// A drop-down list's items; where `data` is given, each item carries its
// value (a rate list carries the rate in bit/s).
// A list of texts, or of baud rates: a rate's entry shows the number and
// carries it as item data.
struct ListSpec {
    const char* name;
    std::span<const std::string_view> items;
    std::span<const std::uint32_t> rates = {};
};

std::span<const ControlSpec> MainWindowControls();
std::span<const ListSpec> MainWindowLists();

inline constexpr int kClientWidth = 456;
inline constexpr int kClientHeight = 637;
inline constexpr double kWindowFontPt = 14.25;

// The controls of a built window by name.
class Controls {
public:
    // Creates every control of the tables on `window`.
    void Build(QWidget* window);

    QWidget* Get(const QString& name) const { return byName_.value(name); }
    QPushButton* Button(const QString& name) const;
    QLineEdit* Text(const QString& name) const;
    QComboBox* List(const QString& name) const;
    MonitorView* Monitor() const;

private:
    QHash<QString, QWidget*> byName_;
};

}  // namespace console
