<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
        <source>站地址设置: 请输入1到247之间的站地址</source>
        <translation>Station address: enter a station address from 1 to 247</translation>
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
    <name>frmMain</name>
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
</TS>
