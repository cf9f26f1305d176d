#pragma once

#include "platform/MessageBox.h"

#include <QString>

#include <vector>

// Records message boxes instead of showing them, for as long as it lives.
struct MessageRecorder {
    struct Box {
        QString text;
        platform::MsgIcon icon;
        QString title;
    };
    std::vector<Box> boxes;

    MessageRecorder() {
        platform::SetMessageBoxHook([this](const QString& t, platform::MsgIcon i, const QString& title) {
            boxes.push_back({t, i, title});
        });
    }
    ~MessageRecorder() { platform::SetMessageBoxHook({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
};
