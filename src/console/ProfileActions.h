#pragma once

#include "profile/Profile.h"
#include "profile/ProfileRunner.h"

#include <QCoreApplication>
#include <QObject>

#include <cstdint>
#include <optional>

namespace line {
class Line;
}

namespace console {

class frmMain;

// The window's side of profiles: "保存配置" reads everything from the module
// in "地址" and then writes the file the user names; "应用配置" reads a file,
// writes what it holds through the profile runner, reads it all back, shows
// what differs, and offers the restart that new line settings need. The
// window's port lists and "地址" follow the module to its new settings.
class ProfileActions : public QObject {
    Q_OBJECT

public:
    ProfileActions(frmMain& window, line::Line& line);

    // Adds 保存配置 and 应用配置 to the 工具 menu.
    static void Install(frmMain& window, line::Line& line);

    void Save();
    void Apply();
    bool Ready() const;

private:
    enum class Asked { None, Save, Apply, Restart };

    // The station in "地址" for a new run; nullopt (and the user told why) when there is none.
    std::optional<std::uint8_t> Target();
    void OnFinished(const profile::RunResult& result);
    void Saved(const profile::RunResult& result);
    void Applied(const profile::RunResult& result);
    void Restarted(const profile::RunResult& result);
    // What the module reported, into the window's fields.
    void ShowRead(const profile::Profile& read);
    void FollowLine(std::uint32_t baud, int stopBits, int parity);
    void Say(const QString& text);

    frmMain& w_;
    line::Line& line_;
    profile::ProfileRunner runner_;
    Asked asked_ = Asked::None;
    profile::Profile applied_;
};

}  // namespace console
