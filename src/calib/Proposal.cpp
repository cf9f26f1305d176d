/*
 * Works out one channel's trim: the error of the mean from the reference, the offset that cancels
 * it, and whether the register can hold that offset. VerdictText gives the reason when no offset
 * is proposed.
 */
#include "Proposal.h"

#include "protocol/RegisterMap.h"

#include <QCoreApplication>

#include <cmath>

namespace calib {

ChannelProposal Propose(const ChannelInput& input) {
    ChannelProposal p;
    p.currentOffsetTenths = input.currentOffsetTenths;
    // The new offset starts as the current one, so every early return leaves the offset unchanged.
    p.newOffsetTenths = input.currentOffsetTenths;
    if (!input.referenceTenths) return p;
    if (!input.meanTenths) {
        p.verdict = Verdict::InError;
        return p;
    }
    p.errorTenths = *input.meanTenths - *input.referenceTenths;
    // Rounded as every value the console writes: to the nearest tenth, ties to even.
    constexpr double kSlack = 1e-9;  // a mean exactly at the limit is within it
    // With offset 5, reference 500 and mean 512.4, the error is 12.4. That is beyond a limit of 1,
    // so 5 - 12.4 = -7.4, which rounds to -7.
    p.proposedTenths = std::abs(p.errorTenths) <= input.limitTenths + kSlack
                           ? input.currentOffsetTenths
                           : static_cast<int>(kv27::RoundHalfEven(input.currentOffsetTenths - p.errorTenths));
    // The range is checked on the int, before it is narrowed to int16.
    if (p.proposedTenths < kMinOffsetTenths || p.proposedTenths > kMaxOffsetTenths) {
        p.verdict = Verdict::OutOfRange;
        return p;
    }
    p.verdict = Verdict::Proposed;
    p.newOffsetTenths = static_cast<std::int16_t>(p.proposedTenths);
    return p;
}

QString VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::LeftOut: return QCoreApplication::translate("calib::Proposal", "未参与校准");
        case Verdict::InError: return QCoreApplication::translate("calib::Proposal", "通道错误或无应答, 不能校准");
        case Verdict::OutOfRange:
            return QCoreApplication::translate("calib::Proposal",
                                               "所需偏移超出 -12.8 到 12.7 °C: 传感器偏差过大, 应检查传感器而不是修正");
        case Verdict::Proposed: break;
    }
    return {};
}

}  // namespace calib
