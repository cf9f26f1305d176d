#pragma once

// What a frame heard on the line means in the console's own words: the
// module's registers by the names the window gives them ("读 CH1-CH4 温度:
// 25.0, -20.0, 错误, 12.3", "写 CH2 偏移: -1.5", "站地址 7"), any other
// register by its number.

#include "Framer.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>

namespace listen {

class Words {
    Q_DECLARE_TR_FUNCTIONS(listen::Words)
public:
    // Empty for a frame that means nothing to the listener (noise, a function
    // it does not know).
    static QString Of(const Frame& frame);
    // "正常", "CRC错误", "无应答", "异常: 非法数据地址", "未知".
    static QString StatusText(const Frame& frame);
    // "请求", "应答", or empty when the direction is not known.
    static QString DirectionText(Direction direction);
    // The name of a Modbus exception code.
    static QString ExceptionName(std::uint8_t code);
};

}  // namespace listen
