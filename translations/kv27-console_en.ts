<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>calib::Adjustment</name>
    <message>
        <source>未参与校准</source>
        <translation>Not calibrated</translation>
    </message>
    <message>
        <source>通道错误或无应答, 不能校准</source>
        <translation>The channel is in error or does not answer: it cannot be calibrated</translation>
    </message>
    <message>
        <source>无需调整</source>
        <translation>no adjustment</translation>
    </message>
    <message>
        <source>已调整偏移</source>
        <translation>offset adjusted</translation>
    </message>
    <message>
        <source>需要修理: 各点误差之差超过允差 (增益或线性), 偏移不能修正</source>
        <translation>repair: the errors differ across the points by more than the tolerance (gain or linearity); an offset cannot correct that</translation>
    </message>
    <message>
        <source>所需偏移超出 -12.8 到 12.7 °C: 传感器偏差过大, 应检查传感器而不是修正</source>
        <translation>The offset needed is beyond -12.8 to 12.7 °C: the sensor is too far off and wants checking, not trimming</translation>
    </message>
</context>
<context>
    <name>calib::Budget</name>
    <message>
        <source>保护带接受: |误差| + U ≤ 允差</source>
        <translation>Guarded acceptance: |error| + U ≤ tolerance</translation>
    </message>
    <message>
        <source>简单接受: |误差| ≤ 允差</source>
        <translation>Simple acceptance: |error| ≤ tolerance</translation>
    </message>
</context>
<context>
    <name>calib::CalibWindow</name>
    <message>
        <source>校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>参考温度 (°C)</source>
        <translation>Reference (°C)</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>波动</source>
        <translation>Spread</translation>
    </message>
    <message>
        <source>稳定</source>
        <translation>Stable</translation>
    </message>
    <message>
        <source>误差</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>当前偏移</source>
        <translation>Offset now</translation>
    </message>
    <message>
        <source>建议偏移</source>
        <translation>Proposed offset</translation>
    </message>
    <message>
        <source>写入后偏移</source>
        <translation>Offset written</translation>
    </message>
    <message>
        <source>校准后</source>
        <translation>As left</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>通道%1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>不校准</source>
        <translation>not calibrated</translation>
    </message>
    <message>
        <source>参考温度计的读数, °C, 一位小数; 空着的通道不参与校准</source>
        <translation>The reference thermometer&apos;s reading in °C, one decimal; a channel left empty is not calibrated</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>稳定窗口</source>
        <translation>Stability window</translation>
    </message>
    <message>
        <source>最大波动</source>
        <translation>Largest spread</translation>
    </message>
    <message>
        <source>合格容差 ±</source>
        <translation>Tolerance ±</translation>
    </message>
    <message>
        <source>稳定与合格</source>
        <translation>Stability and tolerance</translation>
    </message>
    <message>
        <source>校准人员</source>
        <translation>Technician</translation>
    </message>
    <message>
        <source>参考仪器</source>
        <translation>Reference instrument</translation>
    </message>
    <message>
        <source>仪器证书编号</source>
        <translation>Instrument certificate No.</translation>
    </message>
    <message>
        <source>环境温度</source>
        <translation>Ambient temperature</translation>
    </message>
    <message>
        <source>证书</source>
        <translation>Certificate</translation>
    </message>
    <message>
        <source>重新开始</source>
        <translation>Start over</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Compute</translation>
    </message>
    <message>
        <source>所有参与的通道稳定后: 读取当前偏移, 算出建议偏移 (不写入)</source>
        <translation>Once every chosen channel is stable: reads the current offsets and works out the proposed ones (writes nothing)</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>一次写入四个偏移 (没有建议的通道保持原值), 读回, 再等读数稳定</source>
        <translation>Writes the four offsets at once (a channel without a proposal keeps its value), reads them back, then waits for stable readings again</translation>
    </message>
    <message>
        <source>保存证书</source>
        <translation>Save certificate</translation>
    </message>
    <message>
        <source>主窗口的地址无效, 请先填写模块地址</source>
        <translation>The address in the main window is not valid: enter the module&apos;s address first</translation>
    </message>
    <message>
        <source>通道%1的参考温度无效: 请输入 °C, 最多一位小数, 如 25.0</source>
        <translation>Channel %1&apos;s reference is not valid: enter °C with at most one decimal, e.g. 25.0</translation>
    </message>
    <message>
        <source>通道%1: 建议偏移 %2 °C 被拒绝. %3</source>
        <translation>Channel %1: the proposed offset of %2 °C is refused. %3</translation>
    </message>
    <message>
        <source>模块: -</source>
        <translation>Module: -</translation>
    </message>
    <message>
        <source>模块 ID %1, 站 %2, %3, %4, %5</source>
        <translation>Module ID %1, station %2, %3, %4, %5</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>%1 (拒绝)</source>
        <translation>%1 (refused)</translation>
    </message>
    <message>
        <source>校准未运行</source>
        <translation>Calibration is not running</translation>
    </message>
    <message>
        <source>正在读取模块 ID...</source>
        <translation>Reading the module ID...</translation>
    </message>
    <message>
        <source>参与的通道都已稳定: 可以计算</source>
        <translation>Every chosen channel is stable: ready to compute</translation>
    </message>
    <message>
        <source>填写参考温度, 等待参与的通道稳定</source>
        <translation>Enter the references and wait for the chosen channels to settle</translation>
    </message>
    <message>
        <source>检查建议偏移; 按写入才会修改模块</source>
        <translation>Check the proposed offsets; only Write changes the module</translation>
    </message>
    <message>
        <source>正在写入并读回偏移...</source>
        <translation>Writing the offsets and reading them back...</translation>
    </message>
    <message>
        <source>偏移已写入, 等待读数再次稳定</source>
        <translation>Offsets written; waiting for stable readings again</translation>
    </message>
    <message>
        <source>校准完成: 合格. 可以保存证书</source>
        <translation>Calibration done: passed. The certificate can be saved</translation>
    </message>
    <message>
        <source>校准完成: 不合格. 可以保存证书</source>
        <translation>Calibration done: failed. The certificate can be saved</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>证书没有保存: %1</source>
        <translation>The certificate was not saved: %1</translation>
    </message>
    <message>
        <source>证书已保存, 但 CSV 没有保存: %1</source>
        <translation>The certificate was saved, but the CSV row was not: %1</translation>
    </message>
    <message>
        <source>证书已保存: %1</source>
        <translation>Certificate saved: %1</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>用这些参考读数测量本点</source>
        <translation>Measure this point with these references</translation>
    </message>
    <message>
        <source>校准点 (°C):</source>
        <translation>Points (°C):</translation>
    </message>
    <message>
        <source>当前温度</source>
        <translation>Current temperature</translation>
    </message>
    <message>
        <source>空着: 在当前温度校准一个点; 或最多 7 个温度, 如 0,50,100</source>
        <translation>Empty: one point at the current temperature; or up to 7 temperatures, such as 0,50,100</translation>
    </message>
    <message>
        <source>校准后只在调整点测量</source>
        <translation>As left at the adjustment point only</translation>
    </message>
    <message>
        <source>请至少为一个通道输入参考读数</source>
        <translation>Type the reference for at least one channel</translation>
    </message>
    <message>
        <source>请设置恒温槽, 输入参考读数, 然后按确定</source>
        <translation>Set the bath, type the references, then press OK</translation>
    </message>
    <message>
        <source>等待参与的通道稳定</source>
        <translation>Waiting for the chosen channels to settle</translation>
    </message>
    <message>
        <source>第 %1/%2 点: %3 %4 °C: 请设置恒温槽, 然后输入参考读数</source>
        <translation>point %1/%2: %3 at %4 °C: set the bath, then type the references</translation>
    </message>
    <message>
        <source>校准前</source>
        <translation>As found</translation>
    </message>
</context>
<context>
    <name>calib::Calibration</name>
    <message>
        <source>串口未打开!</source>
        <translation>The serial port is not open!</translation>
    </message>
    <message>
        <source>站 %1 没有应答, 请检查地址和线路</source>
        <translation>Station %1 does not answer: check the address and the line</translation>
    </message>
    <message>
        <source>读取偏移失败, 请再按计算</source>
        <translation>Reading the offsets failed; press Compute again</translation>
    </message>
    <message>
        <source>模块拒绝了偏移的写入</source>
        <translation>The module refused the offsets</translation>
    </message>
    <message>
        <source>写入偏移没有应答, 以读回的偏移为准</source>
        <translation>The write of the offsets got no answer; the offsets read back count</translation>
    </message>
    <message>
        <source>读回偏移失败: 写入没有得到确认</source>
        <translation>Reading the offsets back failed: the write is not confirmed</translation>
    </message>
    <message>
        <source>读回的偏移与写入的不同: 通道 %1</source>
        <translation>The offsets read back differ from those written: channel %1</translation>
    </message>
    <message>
        <source>线路已断开, 校准已停止, 没有写入任何偏移</source>
        <translation>The line was lost; the calibration stopped and wrote no offset</translation>
    </message>
    <message>
        <source>校准只对一个模块: 请在主窗口的地址中填写 %1 到 %2 的站地址 (0 是广播)</source>
        <translation>A calibration is for one module: enter a station address from %1 to %2 in the main window (0 is the broadcast)</translation>
    </message>
    <message>
        <source>线路已断开, 校准已停止, 新偏移可能已经写入, 请重新读取偏移</source>
        <translation>The line was lost; the calibration stopped and the new offsets may have been written: read the offsets again</translation>
    </message>
    <message>
        <source>线路已断开, 校准已停止, 新偏移已经写入, 没有记录校准后的读数</source>
        <translation>The line was lost; the calibration stopped after writing the new offsets, with no reading as left recorded</translation>
    </message>
    <message>
        <source>线路已断开, 校准已停止, 结果已记录</source>
        <translation>The line was lost; the calibration stopped with its result recorded</translation>
    </message>
    <message>
        <source>校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>最多 %1 个校准点</source>
        <translation>At most %1 calibration points</translation>
    </message>
    <message>
        <source>读取偏移失败, 校准已停止, 没有写入任何偏移</source>
        <translation>Reading the offsets failed: the calibration has stopped, no offset was written</translation>
    </message>
</context>
<context>
    <name>calib::CertificatePdf</name>
    <message>
        <source>温度校准证书</source>
        <translation>Temperature calibration certificate</translation>
    </message>
    <message>
        <source>证书编号</source>
        <translation>Certificate number</translation>
    </message>
    <message>
        <source>第 %1 页 共 %2 页</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>实验室</source>
        <translation>Laboratory</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>被校对象</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>模块 ID</source>
        <translation>Module ID</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Condition</translation>
    </message>
    <message>
        <source>收到时工作正常, 各通道读数稳定</source>
        <translation>received working, every channel's reading stable</translation>
    </message>
    <message>
        <source>收到时有通道无稳定读数</source>
        <translation>received with a channel that gave no stable reading</translation>
    </message>
    <message>
        <source>通信设置</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>方法</source>
        <translation>Method</translation>
    </message>
    <message>
        <source>在恒温槽中与参考温度计比较; 偏移调整</source>
        <translation>comparison with a reference thermometer in a bath; offset adjustment</translation>
    </message>
    <message>
        <source>校准点</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>稳定窗口</source>
        <translation>Stability window</translation>
    </message>
    <message>
        <source>校准后测量</source>
        <translation>As left measured at</translation>
    </message>
    <message>
        <source>每个校准点</source>
        <translation>every point</translation>
    </message>
    <message>
        <source>调整点</source>
        <translation>the adjustment point</translation>
    </message>
    <message>
        <source>校准日期</source>
        <translation>Date of calibration</translation>
    </message>
    <message>
        <source>签发日期</source>
        <translation>Date of issue</translation>
    </message>
    <message>
        <source>环境条件</source>
        <translation>Ambient conditions</translation>
    </message>
    <message>
        <source>校准人员</source>
        <translation>Technician</translation>
    </message>
    <message>
        <source>参考仪器 (溯源)</source>
        <translation>Reference (traceability)</translation>
    </message>
    <message>
        <source>判定规则</source>
        <translation>Decision rule</translation>
    </message>
    <message>
        <source>保护带接受: |误差| + U ≤ 允差</source>
        <translation>Guarded acceptance: |error| + U ≤ tolerance</translation>
    </message>
    <message>
        <source>简单接受: |误差| ≤ 允差</source>
        <translation>Simple acceptance: |error| ≤ tolerance</translation>
    </message>
    <message>
        <source>允差</source>
        <translation>tolerance</translation>
    </message>
    <message>
        <source>结果 (°C)</source>
        <translation>Results (°C)</translation>
    </message>
    <message>
        <source>U: 扩展不确定度 (k = 2)</source>
        <translation>U: Expanded uncertainty (k = 2)</translation>
    </message>
    <message>
        <source>漂移</source>
        <translation>Drift</translation>
    </message>
    <message>
        <source>校准前误差减去上次校准后误差</source>
        <translation>the as-found error minus the previous as-left error at the point</translation>
    </message>
    <message>
        <source>无上次校准</source>
        <translation>no earlier calibration</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>参考</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>校准前</source>
        <translation>As found</translation>
    </message>
    <message>
        <source>误差</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>U</source>
        <translation>U</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>校准后</source>
        <translation>As left</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>调整</source>
        <translation>Adjustment</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>offset</translation>
    </message>
    <message>
        <source>符合性声明</source>
        <translation>Statement of conformity</translation>
    </message>
    <message>
        <source>按判定规则, 校准后符合</source>
        <translation>as left, conforms under the decision rule</translation>
    </message>
    <message>
        <source>按判定规则, 校准后不符合</source>
        <translation>as left, does not conform under the decision rule</translation>
    </message>
    <message>
        <source>需要修理</source>
        <translation>repair needed</translation>
    </message>
    <message>
        <source>批准人</source>
        <translation>Authorised by</translation>
    </message>
    <message>
        <source>附录: 不确定度评定</source>
        <translation>Annex: uncertainty budget (°C)</translation>
    </message>
    <message>
        <source>参考: U_ref / 2; 分辨力: 0.1 / (2√3), 矩形分布; A 类: s / √n</source>
        <translation>Reference: U_ref / 2; Resolution: 0.1 / (2√3), rectangular; Type A: s / √n</translation>
    </message>
    <message>
        <source>合成: 平方和根; 扩展不确定度 (k = 2) = 2 × 合成</source>
        <translation>Combined: root sum of squares; Expanded uncertainty (k = 2) = 2 × combined</translation>
    </message>
    <message>
        <source>分辨力</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>A 类</source>
        <translation>Type A</translation>
    </message>
    <message>
        <source>合成</source>
        <translation>Combined</translation>
    </message>
    <message>
        <source>扩展 (k = 2)</source>
        <translation>Expanded (k = 2)</translation>
    </message>
</context>
<context>
    <name>calib::Points</name>
    <message>
        <source>校准点 &quot;%1&quot; 不是温度 (°C, 最多一位小数)</source>
        <translation>Calibration point &quot;%1&quot; is not a temperature (°C, at most one decimal)</translation>
    </message>
    <message>
        <source>校准点 %1 °C 重复</source>
        <translation>Calibration point %1 °C is given twice</translation>
    </message>
    <message>
        <source>最多 %1 个校准点</source>
        <translation>At most %1 calibration points</translation>
    </message>
</context>
<context>
    <name>calib::Record</name>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>未校准</source>
        <translation>Not calibrated</translation>
    </message>
</context>
<context>
    <name>calib::ResultsText</name>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>无上次校准</source>
        <translation>no earlier calibration</translation>
    </message>
    <message>
        <source>判定规则: %1, 允差 ± %2 °C</source>
        <translation>Decision rule: %1, tolerance ± %2 °C</translation>
    </message>
    <message>
        <source>点 °C | 通道 | 参考 | 校准前 | 误差 | U (k=2) | 判定 | 校准后 | 误差 | U (k=2) | 判定 | 漂移</source>
        <translation>Point °C | Channel | Reference | As found | Error | U (k=2) | Verdict | As left | Error | U (k=2) | Verdict | Drift</translation>
    </message>
    <message>
        <source>通道 %1: %2; 偏移 %3 -&gt; %4 °C; %5</source>
        <translation>Channel %1: %2; offset %3 -&gt; %4 °C; %5</translation>
    </message>
    <message>
        <source>不确定度评定 (°C): 点 | 通道 | 参考 | 分辨力 | A 类 | 合成 | 扩展 (k = 2)</source>
        <translation>Uncertainty budget (°C): Point | Channel | Reference | Resolution | Type A | Combined | Expanded (k = 2)</translation>
    </message>
</context>
<context>
    <name>calib::Settling</name>
    <message>
        <source>通道%1 已等待 %2 个稳定窗口 (每个 %3 秒) 仍未稳定: 波动达到 %4 °C, 超过最大波动 %5 °C. 请加大最大波动 (至少 %4 °C), 或等待温度更稳定</source>
        <translation>CH%1 has not settled in %2 stability windows (%3 s each): its spread reached %4 °C, above the limit of %5 °C. Allow a larger spread (at least %4 °C), or wait for a steadier temperature</translation>
    </message>
    <message>
        <source>通道%1 已等待 %2 个稳定窗口 (每个 %3 秒) 仍未稳定: 读数有错误标记或无应答. 请检查传感器和线路</source>
        <translation>CH%1 has not settled in %2 stability windows (%3 s each): readings came with the error mark or without an answer. Check the sensor and the line</translation>
    </message>
    <message>
        <source>通道%1 已等待 %2 个稳定窗口 (每个 %3 秒) 仍未稳定: 波动在最大波动 %4 °C 上下. 请加大最大波动, 或等待温度更稳定</source>
        <translation>CH%1 has not settled in %2 stability windows (%3 s each): its spread keeps crossing the limit of %4 °C. Allow a larger spread, or wait for a steadier temperature</translation>
    </message>
</context>
<context>
    <name>console::AutoFind</name>
    <message>
        <source>开始检测: COM-%1, 波特率 = %2</source>
        <translation>Detecting: COM-%1, baud rate = %2</translation>
    </message>
    <message>
        <source>完成检测: COM-%1, 波特率 = %2, %3</source>
        <translation>Detection done: COM-%1, baud rate = %2, %3</translation>
    </message>
    <message>
        <source>通讯正常</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>通讯超时</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>收到: </source>
        <translation>Answer: </translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Detection finished!</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Auto find</translation>
    </message>
</context>
<context>
    <name>console::CalibInstall</name>
    <message>
        <source>校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>多点校准</source>
        <translation>Calibration at several points</translation>
    </message>
</context>
<context>
    <name>console::Commands</name>
    <message>
        <source>请先选择</source>
        <translation>Please make a selection first</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>Serial port is not open!</translation>
    </message>
    <message>
        <source>地址: 请输入0到255之间的站地址(0为广播)</source>
        <translation>Address: enter a station address from 0 to 255 (0 is broadcast)</translation>
    </message>
    <message>
        <source>偏移值设置 通道%1: 请输入-3276.8到3276.7之间的数字(建议范围-12.8~12.7)</source>
        <translation>Offset, channel %1: enter a number from -3276.8 to 3276.7 (recommended range -12.8 to 12.7)</translation>
    </message>
    <message>
        <source>站地址设置: 请输入%1到%2之间的站地址</source>
        <translation>Station address: enter a station address from %1 to %2</translation>
    </message>
</context>
<context>
    <name>console::Layout</name>
    <message>
        <source>不支持43000</source>
        <translation>43000 is not supported</translation>
    </message>
    <message>
        <source>设置范围为(-12.8~12.7)</source>
        <translation>Range: -12.8 to 12.7</translation>
    </message>
    <message>
        <source>KV27-N调试软件</source>
        <translation>KV27-N Console</translation>
    </message>
    <message>
        <source>通迅口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>PC端停止位不支持1.5位</source>
        <translation>The PC side does not support 1.5 stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Auto find</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Close the serial port first</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>需要配置的设备的站地址，广播请用0</source>
        <translation>Station address of the device to configure; 0 for broadcast</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>实时温度(℃)</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>读取所有</source>
        <translation>Read all</translation>
    </message>
    <message>
        <source>偏移值设置</source>
        <translation>Offsets</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>设置所有</source>
        <translation>Set all</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation>The PC side does not support 1.5; test with 2.0 stop bits</translation>
    </message>
    <message>
        <source>随机ID，会重复</source>
        <translation>Random ID; it may repeat</translation>
    </message>
    <message>
        <source>复位通信参数</source>
        <translation>Reset comms</translation>
    </message>
    <message>
        <source>在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1</source>
        <translation>Sent within 2 s of the module&apos;s power-up, resets baud rate, parity, stop bits and station address to 9600, 8 N 1, 1</translation>
    </message>
    <message>
        <source>CH1 温度</source>
        <translation>CH1 temperature</translation>
    </message>
    <message>
        <source>CH2 温度</source>
        <translation>CH2 temperature</translation>
    </message>
    <message>
        <source>CH3 温度</source>
        <translation>CH3 temperature</translation>
    </message>
    <message>
        <source>CH4 温度</source>
        <translation>CH4 temperature</translation>
    </message>
    <message>
        <source>CH1 偏移值</source>
        <translation>CH1 offset</translation>
    </message>
    <message>
        <source>CH2 偏移值</source>
        <translation>CH2 offset</translation>
    </message>
    <message>
        <source>CH3 偏移值</source>
        <translation>CH3 offset</translation>
    </message>
    <message>
        <source>CH4 偏移值</source>
        <translation>CH4 offset</translation>
    </message>
    <message>
        <source>目标地址</source>
        <translation>Target address</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>通讯监视</source>
        <translation>Communication monitor</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>PC端波特率</source>
        <translation>PC baud rate</translation>
    </message>
    <message>
        <source>PC端停止位</source>
        <translation>PC stop bits</translation>
    </message>
    <message>
        <source>PC端校验</source>
        <translation>PC parity</translation>
    </message>
    <message>
        <source>模块波特率</source>
        <translation>Module baud rate</translation>
    </message>
    <message>
        <source>模块停止位</source>
        <translation>Module stop bits</translation>
    </message>
    <message>
        <source>模块校验</source>
        <translation>Module parity</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>实时曲线</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>站点扫描</source>
        <translation>Scan stations</translation>
    </message>
    <message>
        <source>扫描本线路上的站点1到247, 列出每个站点的地址和ID (Ctrl+Shift+F)</source>
        <translation>Scan stations 1 to 247 on this line and list each station&apos;s address and ID (Ctrl+Shift+F)</translation>
    </message>
    <message>
        <source>读取 CH1 温度</source>
        <translation>Read CH1 temperature</translation>
    </message>
    <message>
        <source>读取 CH2 温度</source>
        <translation>Read CH2 temperature</translation>
    </message>
    <message>
        <source>读取 CH3 温度</source>
        <translation>Read CH3 temperature</translation>
    </message>
    <message>
        <source>读取 CH4 温度</source>
        <translation>Read CH4 temperature</translation>
    </message>
    <message>
        <source>读取所有温度</source>
        <translation>Read all temperatures</translation>
    </message>
    <message>
        <source>设置 CH1 偏移值</source>
        <translation>Set CH1 offset</translation>
    </message>
    <message>
        <source>设置 CH2 偏移值</source>
        <translation>Set CH2 offset</translation>
    </message>
    <message>
        <source>设置 CH3 偏移值</source>
        <translation>Set CH3 offset</translation>
    </message>
    <message>
        <source>设置 CH4 偏移值</source>
        <translation>Set CH4 offset</translation>
    </message>
    <message>
        <source>读取 CH1 偏移值</source>
        <translation>Read CH1 offset</translation>
    </message>
    <message>
        <source>读取 CH2 偏移值</source>
        <translation>Read CH2 offset</translation>
    </message>
    <message>
        <source>读取 CH3 偏移值</source>
        <translation>Read CH3 offset</translation>
    </message>
    <message>
        <source>读取 CH4 偏移值</source>
        <translation>Read CH4 offset</translation>
    </message>
    <message>
        <source>设置所有偏移值</source>
        <translation>Set all offsets</translation>
    </message>
    <message>
        <source>读取所有偏移值</source>
        <translation>Read all offsets</translation>
    </message>
    <message>
        <source>偏移值输入清零</source>
        <translation>Clear the offset entries</translation>
    </message>
    <message>
        <source>设置站地址</source>
        <translation>Set station address</translation>
    </message>
    <message>
        <source>读取站地址</source>
        <translation>Read station address</translation>
    </message>
    <message>
        <source>设置模块波特率</source>
        <translation>Set module baud rate</translation>
    </message>
    <message>
        <source>读取模块波特率</source>
        <translation>Read module baud rate</translation>
    </message>
    <message>
        <source>设置模块停止位</source>
        <translation>Set module stop bits</translation>
    </message>
    <message>
        <source>读取模块停止位</source>
        <translation>Read module stop bits</translation>
    </message>
    <message>
        <source>设置模块校验</source>
        <translation>Set module parity</translation>
    </message>
    <message>
        <source>读取模块校验</source>
        <translation>Read module parity</translation>
    </message>
    <message>
        <source>读取 ID</source>
        <translation>Read ID</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>实时曲线, 站点扫描, 通信统计, 保存和应用配置</source>
        <translation>Live trend, station scan, link statistics, save and apply a profile</translation>
    </message>
</context>
<context>
    <name>console::ListenInstall</name>
    <message>
        <source>总线监听</source>
        <translation>Bus listener</translation>
    </message>
</context>
<context>
    <name>console::MonitorRecord</name>
    <message>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>显示时间</source>
        <translation>Show times</translation>
    </message>
    <message>
        <source>保存监视记录</source>
        <translation>Save the monitor record</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>保存失败: </source>
        <translation>Save failed: </translation>
    </message>
    <message>
        <source>已保存: </source>
        <translation>Saved: </translation>
    </message>
</context>
<context>
    <name>console::MonitorView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
</context>
<context>
    <name>console::PortProblems</name>
    <message>
        <source>%1 不是串口</source>
        <translation>%1 is not a serial port</translation>
    </message>
    <message>
        <source>无法打开 %1</source>
        <translation>cannot open %1</translation>
    </message>
    <message>
        <source>COM%1 无法使用: %2</source>
        <translation>COM%1 unusable: %2</translation>
    </message>
    <message>
        <source>%1 不是网络线路地址 (rtu+tcp://, tcp:// 或 rfc2217://)</source>
        <translation>%1 is not a network line address (rtu+tcp://, tcp:// or rfc2217://)</translation>
    </message>
    <message>
        <source>主机未知 (%1)</source>
        <translation>host unknown (%1)</translation>
    </message>
    <message>
        <source>连接被拒绝 (%1)</source>
        <translation>connection refused (%1)</translation>
    </message>
    <message>
        <source>没有通往主机的路由 (%1)</source>
        <translation>no route to the host (%1)</translation>
    </message>
    <message>
        <source>连接超时 (%1)</source>
        <translation>timed out on connect (%1)</translation>
    </message>
    <message>
        <source>设备服务器不允许PC设置其串口参数 (%1)</source>
        <translation>the device server does not let the PC set its line (%1)</translation>
    </message>
</context>
<context>
    <name>console::ProfileActions</name>
    <message>
        <source>保存配置...</source>
        <translation>Save profile...</translation>
    </message>
    <message>
        <source>应用配置...</source>
        <translation>Apply profile...</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>Serial port is not open!</translation>
    </message>
    <message>
        <source>应用配置</source>
        <translation>Apply profile</translation>
    </message>
    <message>
        <source>配置文件 (*.json);;所有文件 (*)</source>
        <translation>Profiles (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>应用配置: %1 未采用</source>
        <translation>Apply profile: %1 not used</translation>
    </message>
    <message>
        <source>配置文件有误, 未写入任何设置:
%1</source>
        <translation>The profile has an error; nothing was written:
%1</translation>
    </message>
    <message>
        <source>配置文件中没有要写入的设置</source>
        <translation>The profile holds no setting to write</translation>
    </message>
    <message>
        <source>应用配置: %1</source>
        <translation>Apply profile: %1</translation>
    </message>
    <message>
        <source>保存配置: 未能读取模块的全部设置, 未保存
%1</source>
        <translation>Save profile: not every setting could be read from the module; nothing saved
%1</translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation>Save profile</translation>
    </message>
    <message>
        <source>保存配置: 已取消</source>
        <translation>Save profile: cancelled</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Save failed: %1</translation>
    </message>
    <message>
        <source>已保存: </source>
        <translation>Saved: </translation>
    </message>
    <message>
        <source>应用配置: 不一致: %1</source>
        <translation>Apply profile: differs: %1</translation>
    </message>
    <message>
        <source>应用配置: 完成, 读回的设置与配置文件一致</source>
        <translation>Apply profile: done, the settings read back match the profile</translation>
    </message>
    <message>
        <source>应用配置未完成或读回不一致:</source>
        <translation>Applying the profile did not finish, or the settings read back differ:</translation>
    </message>
    <message>
        <source>新的通信设置已写入模块 (站%1). 现在重启模块, 让它以新的设置启动?</source>
        <translation>New line settings were written to the module (station %1). Restart the module now, so that it starts with them?</translation>
    </message>
    <message>
        <source>重启模块: 站%1 已应答</source>
        <translation>Restart: station %1 answered</translation>
    </message>
    <message>
        <source>重启模块失败: %1</source>
        <translation>Restart failed: %1</translation>
    </message>
</context>
<context>
    <name>console::RecordsInstall</name>
    <message>
        <source>记录无法保存, 未写入模块: %1</source>
        <translation>The record cannot be kept, so nothing was written to the module: %1</translation>
    </message>
    <message>
        <source>记录无法保存: %1</source>
        <translation>The record cannot be kept: %1</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Records</translation>
    </message>
</context>
<context>
    <name>console::Replies</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>复位成功</source>
        <translation>Reset successful</translation>
    </message>
    <message>
        <source>发送: </source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>发送失败: </source>
        <translation>Send failed: </translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
</context>
<context>
    <name>console::StatsInstall</name>
    <message>
        <source>通信统计</source>
        <translation>Link statistics</translation>
    </message>
</context>
<context>
    <name>console::TrendInstall</name>
    <message>
        <source>实时曲线: %1</source>
        <translation>Trend: %1</translation>
    </message>
</context>
<context>
    <name>console::frmMain</name>
    <message>
        <source>KV27-N 调试软件 %1 %2</source>
        <translation>KV27-N Console %1 %2</translation>
    </message>
    <message>
        <source>本软件不支持43000波特率</source>
        <translation>This console does not support 43000 baud</translation>
    </message>
    <message>
        <source>自动查找功能只能接一个设备</source>
        <translation>Auto find works with only one device connected</translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>打开失败: COM%1, </source>
        <translation>Open failed: COM%1, </translation>
    </message>
    <message>
        <source>串口已打开</source>
        <translation>the serial port is already open</translation>
    </message>
    <message>
        <source>没有这个串口</source>
        <translation>no such serial port</translation>
    </message>
    <message>
        <source>设备不存在: %1</source>
        <translation>device does not exist: %1</translation>
    </message>
    <message>
        <source>没有权限打开 %1 (把用户加入dialout组: sudo usermod -aG dialout $USER, 然后注销并重新登录)</source>
        <translation>no permission to open %1 (add the user to the dialout group: sudo usermod -aG dialout $USER, then log out and back in)</translation>
    </message>
    <message>
        <source>已被其他程序占用</source>
        <translation>in use by another program</translation>
    </message>
    <message>
        <source>不支持%1波特率</source>
        <translation>%1 baud is not supported</translation>
    </message>
    <message>
        <source>无法设置串口参数</source>
        <translation>cannot set the line parameters</translation>
    </message>
    <message>
        <source>串口已断开: COM%1</source>
        <translation>Serial port lost: COM%1</translation>
    </message>
    <message>
        <source>有串口, 但都无法打开 (原因见监视框)</source>
        <translation>Serial ports exist, but none could be opened (the monitor says why)</translation>
    </message>
</context>
<context>
    <name>line::Line</name>
    <message>
        <source>线路正被占用, 请稍后再试</source>
        <translation>The line is in use; try again later</translation>
    </message>
    <message>
        <source>%1正在使用线路, 请稍后再试</source>
        <translation>%1 is using the line; try again later</translation>
    </message>
</context>
<context>
    <name>listen::LineTap</name>
    <message>
        <source>总线监听</source>
        <translation>Bus listener</translation>
    </message>
</context>
<context>
    <name>listen::ListenWindow</name>
    <message>
        <source>保存捕获...</source>
        <translation>Save capture...</translation>
    </message>
    <message>
        <source>总线监听</source>
        <translation>Bus listener</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>站</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>应答时间 (ms)</source>
        <translation>Turnaround (ms)</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>原始数据</source>
        <translation>Raw bytes</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>The port was lost</translation>
    </message>
    <message>
        <source>停止监听</source>
        <translation>Stop listening</translation>
    </message>
    <message>
        <source>开始监听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>监听中: 本机不发送</source>
        <translation>Listening: this PC sends nothing</translation>
    </message>
    <message>
        <source>保存捕获</source>
        <translation>Save capture</translation>
    </message>
    <message>
        <source>pcap 捕获文件 (*.pcap)</source>
        <translation>pcap capture files (*.pcap)</translation>
    </message>
    <message>
        <source>捕获文件无法写入: %1</source>
        <translation>The capture file cannot be written: %1</translation>
    </message>
    <message>
        <source>捕获太长: 只保存了最后 %1 帧</source>
        <translation>The capture was too long: only its last %1 frames were saved</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>The serial port is not open!</translation>
    </message>
</context>
<context>
    <name>listen::Words</name>
    <message>
        <source>站地址</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>复位通信参数</source>
        <translation>Reset line settings</translation>
    </message>
    <message>
        <source>未知 (%1)</source>
        <translation>unknown (%1)</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>%1 温度</source>
        <translation>%1 temperature</translation>
    </message>
    <message>
        <source>%1 偏移</source>
        <translation>%1 offset</translation>
    </message>
    <message>
        <source>寄存器 %1</source>
        <translation>register %1</translation>
    </message>
    <message>
        <source>寄存器 %1-%2</source>
        <translation>registers %1-%2</translation>
    </message>
    <message>
        <source>读 %1: %2</source>
        <translation>read %1: %2</translation>
    </message>
    <message>
        <source>写 %1: %2</source>
        <translation>write %1: %2</translation>
    </message>
    <message>
        <source>读 %1</source>
        <translation>read %1</translation>
    </message>
    <message>
        <source>数值: %1</source>
        <translation>values: %1</translation>
    </message>
    <message>
        <source>写 %1</source>
        <translation>write %1</translation>
    </message>
    <message>
        <source>非法功能</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>异常码 %1</source>
        <translation>exception code %1</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>good</translation>
    </message>
    <message>
        <source>CRC错误</source>
        <translation>bad CRC</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>unanswered</translation>
    </message>
    <message>
        <source>异常: %1</source>
        <translation>exception: %1</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>请求</source>
        <translation>request</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>reply</translation>
    </message>
    <message>
        <source>网关无通往总线的路径</source>
        <translation>the gateway has no path to the line</translation>
    </message>
    <message>
        <source>网关的目标站无响应</source>
        <translation>the gateway&apos;s target did not respond</translation>
    </message>
</context>
<context>
    <name>platform::ErrorWords</name>
    <message>
        <source>文件或文件夹不存在</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>不允许的操作</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>设备或资源忙</source>
        <translation>Device or resource busy</translation>
    </message>
</context>
<context>
    <name>profile::ProfileDiff</name>
    <message>
        <source>%1 通道%2</source>
        <translation>%1 channel %2</translation>
    </message>
    <message>
        <source>%1: 应为 %2, 未能读回</source>
        <translation>%1: should be %2, could not be read back</translation>
    </message>
    <message>
        <source>%1: 应为 %2, 读回 %3</source>
        <translation>%1: should be %2, read back %3</translation>
    </message>
</context>
<context>
    <name>profile::ProfileFile</name>
    <message>
        <source>%1 通道%2</source>
        <translation>%1 channel %2</translation>
    </message>
    <message>
        <source>数字</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>text</translation>
    </message>
    <message>
        <source>列表</source>
        <translation>a list</translation>
    </message>
    <message>
        <source>对象</source>
        <translation>an object</translation>
    </message>
    <message>
        <source>true/false</source>
        <translation>true/false</translation>
    </message>
    <message>
        <source>应为%1, 文件中为%2</source>
        <translation>should be %1, the file has %2</translation>
    </message>
    <message>
        <source>整数</source>
        <translation>a whole number</translation>
    </message>
    <message>
        <source>%1 不是整数</source>
        <translation>%1 is not a whole number</translation>
    </message>
    <message>
        <source>%1 超出范围, 站地址应为%2到%3</source>
        <translation>%1 is out of range; a station is %2 to %3</translation>
    </message>
    <message>
        <source>43000 模块有, 但PC串口不支持: 写入后将无法再与模块通信</source>
        <translation>the module has 43000, but no PC port runs it: once written, the module could not be reached</translation>
    </message>
    <message>
        <source>%1 不是模块的波特率 (可用: %2)</source>
        <translation>%1 is not one of the module&apos;s rates (%2)</translation>
    </message>
    <message>
        <source>1.5 模块有, 但PC串口不支持: 写入后将无法再与模块通信</source>
        <translation>the module has 1.5, but no PC port runs it: once written, the module could not be reached</translation>
    </message>
    <message>
        <source>应为 &quot;1&quot; 或 &quot;2&quot;</source>
        <translation>should be &quot;1&quot; or &quot;2&quot;</translation>
    </message>
    <message>
        <source>文字 (&quot;NONE&quot;, &quot;ODD&quot; 或 &quot;EVEN&quot;)</source>
        <translation>text (&quot;NONE&quot;, &quot;ODD&quot; or &quot;EVEN&quot;)</translation>
    </message>
    <message>
        <source>%1 不是校验方式, 应为 NONE, ODD 或 EVEN</source>
        <translation>%1 is not a parity; use NONE, ODD or EVEN</translation>
    </message>
    <message>
        <source>文字 (&quot;1&quot; 或 &quot;2&quot;)</source>
        <translation>text (&quot;1&quot; or &quot;2&quot;)</translation>
    </message>
    <message>
        <source>%1 不是停止位, 应为 &quot;1&quot; 或 &quot;2&quot;</source>
        <translation>%1 is not a number of stop bits; use &quot;1&quot; or &quot;2&quot;</translation>
    </message>
    <message>
        <source>4个数字的列表 (通道1到4, 不设置的写 null)</source>
        <translation>a list of 4 numbers (channels 1 to 4, null for one left as it is)</translation>
    </message>
    <message>
        <source>应为4个值 (通道1到4, 不设置的写 null), 文件中有%1个</source>
        <translation>should hold 4 values (channels 1 to 4, null for one left as it is), the file has %1</translation>
    </message>
    <message>
        <source>数字 (℃) 或 null</source>
        <translation>a number (°C) or null</translation>
    </message>
    <message>
        <source>%1 超出范围 (-3276.8到3276.7)</source>
        <translation>%1 is out of range (-3276.8 to 3276.7)</translation>
    </message>
    <message>
        <source>%1 最多一位小数 (单位为0.1℃)</source>
        <translation>%1 has more than one decimal (the unit is 0.1 °C)</translation>
    </message>
    <message>
        <source>缺少, 配置文件应有 &quot;format&quot;: &quot;kv27-profile&quot;</source>
        <translation>missing; a profile has &quot;format&quot;: &quot;kv27-profile&quot;</translation>
    </message>
    <message>
        <source>%1 不是KV27-N配置文件的标记 &quot;kv27-profile&quot;</source>
        <translation>%1 is not the KV27-N profile tag &quot;kv27-profile&quot;</translation>
    </message>
    <message>
        <source>缺少, 应为 %1</source>
        <translation>missing; should be %1</translation>
    </message>
    <message>
        <source>%1 不是版本号, 应为 %2</source>
        <translation>%1 is not a version; should be %2</translation>
    </message>
    <message>
        <source>此文件为第%1版格式, 由更新的程序写成; 本程序只能读取第%2版, 文件中的设置一项也未采用</source>
        <translation>this file is format version %1, written by a newer program; this one reads version %2 and took none of the file&apos;s settings</translation>
    </message>
    <message>
        <source>不是有效的JSON (第%1个字符处: %2)</source>
        <translation>not valid JSON (at character %1: %2)</translation>
    </message>
    <message>
        <source>文件内容应为一个JSON对象 { ... }</source>
        <translation>the file should hold one JSON object { ... }</translation>
    </message>
    <message>
        <source>未知的项 (第%1版的项: address, baud, parity, stop_bits, offsets)</source>
        <translation>unknown key (the keys of version %1: address, baud, parity, stop_bits, offsets)</translation>
    </message>
    <message>
        <source>与 address 不能同时给出 (station 是 address 的旧写法)</source>
        <translation>cannot be given with address (station is the old spelling of address)</translation>
    </message>
    <message>
        <source>无法读取 %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>%1 超过 %2 字节, 不是配置文件</source>
        <translation>%1 is longer than %2 bytes: not a profile</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>profile::ProfileRunner</name>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>写入 %1</source>
        <translation>write %1</translation>
    </message>
    <message>
        <source>读取 %1</source>
        <translation>read %1</translation>
    </message>
    <message>
        <source>读取配置: 站%1</source>
        <translation>Reading the configuration: station %1</translation>
    </message>
    <message>
        <source>应用配置需要模块的站地址 (%1到%2), 不能用 %3</source>
        <translation>applying a profile needs the module&apos;s station (%1 to %2), not %3</translation>
    </message>
    <message>
        <source>应用配置: 站%1, %2个写入</source>
        <translation>Applying the profile: station %1, %2 writes</translation>
    </message>
    <message>
        <source>%1: 串口未打开</source>
        <translation>%1: the serial port is not open</translation>
    </message>
    <message>
        <source>%1: 模块拒绝 (异常码 %2)</source>
        <translation>%1: refused by the module (exception code %2)</translation>
    </message>
    <message>
        <source>%1: 无应答; 模块可能已改用新的设置, 也可能仍是原来的设置</source>
        <translation>%1: no answer; the module may have taken the new setting, or may still have the old one</translation>
    </message>
    <message>
        <source>%1: 无应答</source>
        <translation>%1: no answer</translation>
    </message>
    <message>
        <source>%1: 串口已关闭, 未完成</source>
        <translation>%1: the serial port was closed; not finished</translation>
    </message>
    <message>
        <source>%1: 读回的值模块不可能有</source>
        <translation>%1: the value read back is not one the module can have</translation>
    </message>
    <message>
        <source>%1: 模块已改用新的设置, 但串口无法以新的设置打开</source>
        <translation>%1: the module took the new setting, but the port cannot be opened at it</translation>
    </message>
    <message>
        <source>串口改用模块的新设置: %1</source>
        <translation>The port follows the module to its new setting: %1</translation>
    </message>
</context>
<context>
    <name>records::Journal</name>
    <message>
        <source>%1; 记录留在本机, 稍后再发送</source>
        <translation>%1; the records wait on this PC and are sent later</translation>
    </message>
    <message>
        <source>%1; 以下为本机的记录</source>
        <translation>%1; these are this PC&apos;s records</translation>
    </message>
</context>
<context>
    <name>records::LocalStore</name>
    <message>
        <source>Qt SQL 的 SQLite 驱动未安装 (libqt6sql6-sqlite)</source>
        <translation>Qt SQL&apos;s SQLite driver is not installed (libqt6sql6-sqlite)</translation>
    </message>
    <message>
        <source>记录文件夹 %1 无法创建</source>
        <translation>the records folder %1 cannot be made</translation>
    </message>
    <message>
        <source>记录文件 %1 无法打开: %2</source>
        <translation>the records file %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>记录文件 %1 无法写入: %2</source>
        <translation>the records file %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>记录文件 %1 无法读取: %2</source>
        <translation>the records file %1 cannot be read: %2</translation>
    </message>
</context>
<context>
    <name>records::PlantDatabase</name>
    <message>
        <source>工厂数据库 %1 无法连接: %2</source>
        <translation>the plant database %1 cannot be reached: %2</translation>
    </message>
    <message>
        <source>工厂数据库 %1 拒绝了记录: %2</source>
        <translation>the plant database %1 refuses the records: %2</translation>
    </message>
    <message>
        <source>Qt SQL 的 PostgreSQL 驱动未安装 (libqt6sql6-psql)</source>
        <translation>Qt SQL&apos;s PostgreSQL driver is not installed (libqt6sql6-psql)</translation>
    </message>
</context>
<context>
    <name>records::PlantUrl</name>
    <message>
        <source>地址中含有密码: 密码不写在设置文件或命令行中. 请把它放进 ~/.pgpass (或 PGPASSFILE 指定的文件), 或设置 PGPASSWORD</source>
        <translation>the URL holds a password: a password is never kept in the settings or on the command line. Put it in ~/.pgpass (or the file PGPASSFILE names), or set PGPASSWORD</translation>
    </message>
    <message>
        <source>%1 不是 PostgreSQL 地址, 应为 postgresql://用户@主机/数据库?sslmode=verify-full</source>
        <translation>%1 is not a PostgreSQL URL: postgresql://user@host/database?sslmode=verify-full</translation>
    </message>
    <message>
        <source>%1=%2 不能用于记录的数据库; 可用的设置: host, port, user, dbname, %3</source>
        <translation>%1=%2 is not taken for the records&apos; database; the settings it takes: host, port, user, dbname, %3</translation>
    </message>
</context>
<context>
    <name>records::RecordsWindow</name>
    <message>
        <source>记录</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>扫码或输入后回车</source>
        <translation>Scan, or type and press Enter</translation>
    </message>
    <message>
        <source>模块序列号:</source>
        <translation>Module serial number:</translation>
    </message>
    <message>
        <source>操作员:</source>
        <translation>Operator:</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>从</source>
        <translation>From</translation>
    </message>
    <message>
        <source>到</source>
        <translation>To</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>时间 (UTC)</source>
        <translation>Time (UTC)</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>计算机</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>待发送到工厂数据库: %1 条</source>
        <translation>Waiting for the plant database: %1</translation>
    </message>
    <message>
        <source>导出记录</source>
        <translation>Export the records</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>记录无法导出: %1: %2</source>
        <translation>The records cannot be exported: %1: %2</translation>
    </message>
</context>
<context>
    <name>records::Schema</name>
    <message>
        <source>%1 中的记录为第 %2 版格式, 比本程序的第 %3 版新: 请使用写入它们的程序或更新的版本</source>
        <translation>%1 holds records of schema version %2, newer than this program&apos;s %3: use the program that wrote them, or a newer one</translation>
    </message>
    <message>
        <source>%1: 记录表无法升级到第 %2 版: %3</source>
        <translation>%1: the records&apos; tables cannot be brought to version %2: %3</translation>
    </message>
</context>
<context>
    <name>scan::ScanWindow</name>
    <message>
        <source>ID重复</source>
        <translation>Duplicate ID</translation>
    </message>
    <message>
        <source>异常回复(代码%1)</source>
        <translation>Exception reply (code %1)</translation>
    </message>
    <message>
        <source>冲突(多个站点同时回复或干扰)</source>
        <translation>Collision (several stations replied, or noise)</translation>
    </message>
    <message>
        <source>不符的回复</source>
        <translation>Mismatched reply</translation>
    </message>
    <message>
        <source>回复迟到, 请加大应答延时</source>
        <translation>Late reply: raise the turnaround</translation>
    </message>
    <message>
        <source>监视器只显示找到的站点</source>
        <translation>Monitor shows only the stations found</translation>
    </message>
    <message>
        <source>开始扫描</source>
        <translation>Start scan</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>站点扫描</source>
        <translation>Scan stations</translation>
    </message>
    <message>
        <source>模块收到请求后开始回复所需的时间; 慢的设备请加大</source>
        <translation>Time the module takes to start replying after a request; raise it for slow devices</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>应答(ms)</source>
        <translation>Reply (ms)</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>双击站点: 地址填入主窗口</source>
        <translation>Double-click a station to put its address into the main window</translation>
    </message>
    <message>
        <source>应答延时:</source>
        <translation>Turnaround:</translation>
    </message>
    <message>
        <source>正在扫描: 站 %1    剩余时间: %2 秒</source>
        <translation>Scanning: station %1    Time left: %2 s</translation>
    </message>
    <message>
        <source>找到 %1 个站点</source>
        <translation>Stations found: %1</translation>
    </message>
    <message>
        <source>扫描完成: 找到 %1 个站点</source>
        <translation>Scan complete: stations found: %1</translation>
    </message>
    <message>
        <source>扫描已停止</source>
        <translation>Scan stopped</translation>
    </message>
    <message>
        <source>串口已断开, 扫描中止</source>
        <translation>Serial port lost, scan aborted</translation>
    </message>
    <message>
        <source>加入实时曲线</source>
        <translation>Add to live trend</translation>
    </message>
    <message>
        <source>选中的站点加入实时曲线的站点</source>
        <translation>Add the selected stations to the live trend&apos;s stations</translation>
    </message>
</context>
<context>
    <name>scan::StationScanner</name>
    <message>
        <source>串口未打开!</source>
        <translation>Serial port is not open!</translation>
    </message>
    <message>
        <source>站点扫描</source>
        <translation>Scan stations</translation>
    </message>
    <message>
        <source>%1, %2, %3    站 %4 到 %5</source>
        <translation>%1, %2, %3    stations %4 to %5</translation>
    </message>
</context>
<context>
    <name>startup::SplashPicture</name>
    <message>
        <source>四通道温度变送模块</source>
        <translation>4-Channel Temperature Transmitter</translation>
    </message>
    <message>
        <source>调试软件</source>
        <translation>Console</translation>
    </message>
</context>
<context>
    <name>startup::frmSplash</name>
    <message>
        <source>版权信息</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>KV27-N 温度变送模块调试软件 %1 %2</source>
        <translation>KV27-N Temperature Transmitter Console %1 %2</translation>
    </message>
</context>
<context>
    <name>stats::StatsWindow</name>
    <message>
        <source>最小、中位数、P95、最大: 应答时间(ms), 从请求的最后一个字节发出到回复的第一个字节收到</source>
        <translation>Min, Median, P95, Max: turnaround ms, from the request&apos;s last byte out to the reply&apos;s first byte in</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>通信统计</source>
        <translation>Link statistics</translation>
    </message>
    <message>
        <source>清零所有站点的统计</source>
        <translation>Clear the statistics of every station</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Answered</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>CRC错误</source>
        <translation>Bad CRC</translation>
    </message>
    <message>
        <source>异常应答</source>
        <translation>Exception</translation>
    </message>
    <message>
        <source>非应答帧</source>
        <translation>Not an answer</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>中位数</source>
        <translation>Median</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>应答时间(ms)</source>
        <translation>turnaround ms</translation>
    </message>
    <message>
        <source>合计</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>未发出</source>
        <translation>Not sent</translation>
    </message>
    <message>
        <source>请求数 = 应答 + 无应答 + CRC错误 + 异常应答 + 未发出</source>
        <translation>Requests = Answered + No answer + Bad CRC + Exception + Not sent</translation>
    </message>
    <message>
        <source>串口没有接受的请求</source>
        <translation>Requests the serial port did not take</translation>
    </message>
    <message>
        <source>不是对请求的应答的帧: 其他站点的帧, 单独的回显, 没有请求时收到的帧</source>
        <translation>Frames that answer no request: another station&apos;s frames, an echo alone, frames heard with no request waiting</translation>
    </message>
</context>
<context>
    <name>trend::LogReader</name>
    <message>
        <source>无法打开 %1: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>%1 是空文件</source>
        <translation>%1 is empty</translation>
    </message>
    <message>
        <source>%1 不是实时曲线的日志 (第一行应为 %2 或 %3)</source>
        <translation>%1 is not a trend log (its first line should be %2 or %3)</translation>
    </message>
</context>
<context>
    <name>trend::LogWriter</name>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>Cannot create folder %1</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法创建 %1: %2</source>
        <translation>Cannot create %1: %2</translation>
    </message>
    <message>
        <source>写入了 0 字节</source>
        <translation>0 bytes written</translation>
    </message>
    <message>
        <source>; 未写完的行无法删除: %1</source>
        <translation>; the unfinished line could not be removed: %1</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>无法同步到磁盘 %1: %2</source>
        <translation>Cannot sync %1 to disk: %2</translation>
    </message>
</context>
<context>
    <name>trend::TrendChart</name>
    <message>
        <source>时间 (自开始)</source>
        <translation>Time (since start)</translation>
    </message>
    <message>
        <source>温度 (°C)</source>
        <translation>Temperature (°C)</translation>
    </message>
    <message>
        <source>CH%1  当前 %2</source>
        <translation>CH%1  now %2</translation>
    </message>
    <message>
        <source>最小 %1  最大 %2  平均 %3</source>
        <translation>min %1  max %2  mean %3</translation>
    </message>
    <message>
        <source>站 %1</source>
        <translation>Station %1</translation>
    </message>
    <message>
        <source>无应答 %1</source>
        <translation>No answer %1</translation>
    </message>
</context>
<context>
    <name>trend::TrendWatch</name>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>串口已关闭, 监视已停止</source>
        <translation>Serial port closed, watch stopped</translation>
    </message>
    <message>
        <source>串口已断开(设备不见了), 监视已停止</source>
        <translation>Serial port lost (device gone), watch stopped</translation>
    </message>
    <message>
        <source>日志出错, 监视已停止: %1</source>
        <translation>Log failed, watching stopped: %1</translation>
    </message>
    <message>
        <source>曲线窗口已关闭, 监视已停止</source>
        <translation>Trend window closed, watching stopped</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>Serial port is not open!</translation>
    </message>
</context>
<context>
    <name>trend::TrendWindow</name>
    <message>
        <source>最近 1 分钟</source>
        <translation>Last 1 min</translation>
    </message>
    <message>
        <source>最近 10 分钟</source>
        <translation>Last 10 min</translation>
    </message>
    <message>
        <source>最近 1 小时</source>
        <translation>Last 1 h</translation>
    </message>
    <message>
        <source>最近 24 小时</source>
        <translation>Last 24 h</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>实时曲线</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>在监视框显示</source>
        <translation>Show in monitor</translation>
    </message>
    <message>
        <source>跟随最新</source>
        <translation>Follow latest</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>日志文件夹...</source>
        <translation>Log folder...</translation>
    </message>
    <message>
        <source>间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>监视中 (站地址 %1). 间隔不能短于一次通信在当前波特率下所需的 %2 秒, 已设为 %2 秒</source>
        <translation>Watching (station %1). The interval cannot be shorter than the %2 s one exchange takes at this baud rate; set to %2 s</translation>
    </message>
    <message>
        <source>监视中, 每 %1 秒一次</source>
        <translation>Watching, every %1 s</translation>
    </message>
    <message>
        <source>日志: %1</source>
        <translation>Log: %1</translation>
    </message>
    <message>
        <source>采样 %1   无应答 %2</source>
        <translation>Samples %1   No reply %2</translation>
    </message>
    <message>
        <source>日志文件夹</source>
        <translation>Log folder</translation>
    </message>
    <message>
        <source>无法保存图片 %1</source>
        <translation>Cannot save image %1</translation>
    </message>
    <message>
        <source>线路占用 %1</source>
        <translation>Line held %1</translation>
    </message>
    <message>
        <source>站点: &quot;%1&quot; 不是站地址或范围 (如 1,7,42 或 1-8)</source>
        <translation>Stations: &quot;%1&quot; is no station address or range (such as 1,7,42 or 1-8)</translation>
    </message>
    <message>
        <source>站点: %1 超出 %2 到 %3</source>
        <translation>Stations: %1 is outside %2 to %3</translation>
    </message>
    <message>
        <source>站点: 范围 %1 应从小到大</source>
        <translation>Stations: the range %1 must run upwards</translation>
    </message>
    <message>
        <source>站点: 最多同时监视 %1 个站点</source>
        <translation>Stations: at most %1 stations can be watched at once</translation>
    </message>
    <message>
        <source>打开日志...</source>
        <translation>Open log...</translation>
    </message>
    <message>
        <source>主窗口的地址</source>
        <translation>Main window&apos;s address</translation>
    </message>
    <message>
        <source>最多 %1 个站点, 如 1,7,42 或 1-8; 空: 主窗口的地址</source>
        <translation>Up to %1 stations, such as 1,7,42 or 1-8; empty: the main window&apos;s address</translation>
    </message>
    <message>
        <source>站点</source>
        <translation>Stations</translation>
    </message>
    <message>
        <source>监视中 (%1 个站点). 间隔不能短于一轮 %1 个站点的通信在当前波特率下所需的 %2 秒, 已设为 %2 秒</source>
        <translation>Watching (%1 stations). The interval cannot be shorter than the %2 s a round of %1 stations takes at this baud rate; set to %2 s</translation>
    </message>
    <message>
        <source>站点 %1 将在下次开始时加入</source>
        <translation>Stations %1 are watched from the next start</translation>
    </message>
    <message>
        <source>打开日志</source>
        <translation>Open log</translation>
    </message>
    <message>
        <source>实时曲线日志 (*.csv);;所有文件 (*)</source>
        <translation>Trend logs (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>日志 %1: %2 行, %3 个站点</source>
        <translation>Log %1: %2 lines, %3 stations</translation>
    </message>
    <message>
        <source>%1 行无法识别, 已跳过 (第一个在第 %2 行)</source>
        <translation>%1 lines not understood, left out (the first at line %2)</translation>
    </message>
</context>
</TS>
