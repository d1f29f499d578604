<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FlatColorForm</name>
    <message>
        <source>Color Select</source>
        <translation>颜色选择</translation>
    </message>
    <message>
        <source>HTML :</source>
        <translation>HTML :</translation>
    </message>
    <message>
        <source>Current Color</source>
        <translation>当前颜色</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>FlatDateTime</name>
    <message>
        <source>NO</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>FlatListItemSubBox</name>
    <message>
        <source>Take</source>
        <translation>调用</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>FlatMainPstForm</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Save current View?</source>
        <translation>保存当前场景？</translation>
    </message>
</context>
<context>
    <name>FlatSliderDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>FlatSwitch</name>
    <message>
        <source>ON</source>
        <translation>开</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
</context>
<context>
    <name>FlatWaitDialog</name>
    <message>
        <source>Loading ...</source>
        <translation>加载中 ...</translation>
    </message>
</context>
<context>
    <name>KeyColorForm_Setting</name>
    <message>
        <source>Tip: 
1. Tap the optional button in the panel diagram
2. Change the color according to your preference</source>
        <translation>提示：
1. 点击面板图中的按键
2. 按喜好更改颜色</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>KeyboardNumber</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
</context>
<context>
    <name>MainForm</name>
    <message>
        <source>OVERLAY</source>
        <translation>叠加</translation>
    </message>
    <message>
        <source>BackGround</source>
        <translation>背景</translation>
    </message>
    <message>
        <source>LOGO</source>
        <translation>台标</translation>
    </message>
</context>
<context>
    <name>MainFormLayerBar</name>
    <message>
        <source>TEXT</source>
        <translation>字幕</translation>
    </message>
    <message>
        <source>OVERLAY</source>
        <translation>叠加</translation>
    </message>
    <message>
        <source>LOGO</source>
        <translation>台标</translation>
    </message>
    <message>
        <source>LAYER B</source>
        <translation>图层B</translation>
    </message>
    <message>
        <source>LAYER A</source>
        <translation>图层A</translation>
    </message>
    <message>
        <source>BACKGROUND</source>
        <translation>背景</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Goto MediaForm?</source>
        <translation>前往素材库？</translation>
    </message>
</context>
<context>
    <name>MainFormPvw</name>
    <message>
        <source>Start Record?</source>
        <translation>开始录制？</translation>
    </message>
    <message>
        <source>Stop Record?</source>
        <translation>停止录制？</translation>
    </message>
    <message>
        <source>Start Stream</source>
        <translation>开始推流</translation>
    </message>
    <message>
        <source>Stop Stream</source>
        <translation>停止推流</translation>
    </message>
    <message>
        <source>Save current View?</source>
        <translation>保存当前场景？</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>UDisk can&apos;t find or no enough!</source>
        <translation>未找到U盘或空间不足！</translation>
    </message>
</context>
<context>
    <name>MainFormSystemBaseInfo</name>
    <message>
        <source>Waring</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The temperature is too high.
 Please check whether the fan is damaged！</source>
        <translation>温度过高。
 请检查风扇是否损坏！</translation>
    </message>
</context>
<context>
    <name>MenuForm</name>
    <message>
        <source>TRANSIT EFFECTS</source>
        <translation>转场特效</translation>
    </message>
    <message>
        <source>PIP</source>
        <translation>画中画</translation>
    </message>
    <message>
        <source>PTZ</source>
        <translation>云台</translation>
    </message>
    <message>
        <source>SCENE</source>
        <translation>场景</translation>
    </message>
    <message>
        <source>CHROMA KEY</source>
        <translation>抠像</translation>
    </message>
    <message>
        <source>AUDIO</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>OUTPUT</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>SETTING</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Backgound layer can&apos;t layout!</source>
        <translation>背景层不能布局！</translation>
    </message>
</context>
<context>
    <name>MenuForm_Cutout</name>
    <message>
        <source>Max</source>
        <translation>上限</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>下限</translation>
    </message>
    <message>
        <source>Margin</source>
        <translation>边缘</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
    <message>
        <source>orange</source>
        <translation>橙色</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <source>green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
</context>
<context>
    <name>MenuForm_Effect</name>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>快速</translation>
    </message>
    <message>
        <source>T-Bar</source>
        <translation>推杆</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
</context>
<context>
    <name>MenuForm_Input_Property</name>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>红</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>蓝</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Switch</source>
        <translation>开关</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
</context>
<context>
    <name>MenuForm_MessageBox</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>否</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>是</translation>
    </message>
    <message>
        <source>ReBind</source>
        <translation>重新绑定</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>MenuForm_PIP</name>
    <message>
        <source>SCALE</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>CROP</source>
        <translation>裁剪</translation>
    </message>
</context>
<context>
    <name>MenuForm_PIP_Setting</name>
    <message>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>H Pos</source>
        <translation>水平位置</translation>
    </message>
    <message>
        <source>V Pos</source>
        <translation>垂直位置</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Date &amp; Time</source>
        <translation>日期和时间</translation>
    </message>
    <message>
        <source>Input Source</source>
        <translation>输入源</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>网络</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>蓝牙</translation>
    </message>
    <message>
        <source>Scene Loop</source>
        <translation>场景轮播</translation>
    </message>
    <message>
        <source>VFA</source>
        <translation>音频跟随视频</translation>
    </message>
    <message>
        <source>Switch Mode</source>
        <translation>切换模式</translation>
    </message>
    <message>
        <source>Fan</source>
        <translation>风扇</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Input Property</source>
        <translation>输入属性</translation>
    </message>
    <message>
        <source>PGM PTZ Protect</source>
        <translation>PGM云台保护</translation>
    </message>
    <message>
        <source>LED</source>
        <translation>LED</translation>
    </message>
    <message>
        <source>Tbar Calibration</source>
        <translation>T-bar校准</translation>
    </message>
    <message>
        <source>Home Page</source>
        <translation>主页</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>恢复出厂设置</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_DateTime</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please stop record or stream</source>
        <translation>请先停止录制或推流</translation>
    </message>
    <message>
        <source>Set Automatically</source>
        <translation>自动设置</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Time Zone</source>
        <translation>时区</translation>
    </message>
    <message>
        <source>Working Hours</source>
        <translation>工作时长</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_Fan</name>
    <message>
        <source>Level</source>
        <translation>档位</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_InputSource</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Goto MediaForm?</source>
        <translation>前往素材库？</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_Network</name>
    <message>
        <source>Network Mode</source>
        <translation>网络模式</translation>
    </message>
    <message>
        <source>Cable</source>
        <translation>有线</translation>
    </message>
    <message>
        <source>Mobile</source>
        <translation>移动网络</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>GateWay</source>
        <translation>网关</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_System</name>
    <message>
        <source>Screen Brightness</source>
        <translation>屏幕亮度</translation>
    </message>
    <message>
        <source>Keyboard Brightness</source>
        <translation>按键亮度</translation>
    </message>
</context>
<context>
    <name>PublicUdiskHint</name>
    <message>
        <source>The recording file is saving ....</source>
        <translation>录制文件正在保存中....</translation>
    </message>
    <message>
        <source>Keep the UDisk connected!</source>
        <translation>请保持U盘连接！</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>UDisk can&apos;t find or no enough!</source>
        <translation>未找到U盘或空间不足！</translation>
    </message>
    <message>
        <source>Already unlocked</source>
        <translation>已解锁</translation>
    </message>
    <message>
        <source>Please manually perform a factory reset!</source>
        <translation>请手动恢复出厂设置！</translation>
    </message>
    <message>
        <source>Backup background is empty</source>
        <translation>备用背景为空</translation>
    </message>
    <message>
        <source>Background url is empty</source>
        <translation>背景地址为空</translation>
    </message>
    <message>
        <source>Stream time &lt; 5s!</source>
        <translation>推流时间小于5秒！</translation>
    </message>
    <message>
        <source>Currently the device is in lock status,
 please long press the MENU key to unlock it!</source>
        <translation>设备当前处于锁定状态，
请长按MENU键解锁！</translation>
    </message>
    <message>
        <source>Please move T-Bar to both ends !</source>
        <translation>请将推杆移到两端！</translation>
    </message>
</context>
<context>
    <name>DialogShowQRCode</name>
    <message>
        <source>Wait for record file created...</source>
        <translation>等待录制文件生成...</translation>
    </message>
    <message>
        <source>Scan qrcode and watch video</source>
        <translation>扫描二维码观看视频</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Stream time &lt; 5s!</source>
        <translation>推流时间小于5秒！</translation>
    </message>
    <message>
        <source>Get record file url failed!</source>
        <translation>获取录制文件地址失败！</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>PublicUpdateHint</name>
    <message>
        <source>Update in progress ....</source>
        <translation>正在升级中....</translation>
    </message>
    <message>
        <source>Keep your device powered on!</source>
        <translation>请保持设备通电！</translation>
    </message>
    <message>
        <source>Bin update error, Please restart</source>
        <translation>固件升级出错，请重启</translation>
    </message>
    <message>
        <source>Upadate file broken</source>
        <translation>升级文件已损坏</translation>
    </message>
</context>
<context>
    <name>PublicFactoryHint</name>
    <message>
        <source>Factory reset in progress ....</source>
        <translation>正在恢复出厂设置....</translation>
    </message>
    <message>
        <source>Keep your device powered on!</source>
        <translation>请保持设备通电！</translation>
    </message>
</context>
<context>
    <name>PublicOutputSetHint</name>
    <message>
        <source>Output resolution is setting ....</source>
        <translation>正在设置输出分辨率....</translation>
    </message>
    <message>
        <source>Keep your device powered on!</source>
        <translation>请保持设备通电！</translation>
    </message>
</context>
<context>
    <name>FlatMaterial</name>
    <message>
        <source>BACKGROUND</source>
        <translation type="unfinished">背景</translation>
    </message>
    <message>
        <source>LOGO</source>
        <translation type="unfinished">台标</translation>
    </message>
    <message>
        <source>OVERLAY</source>
        <translation type="unfinished">叠加</translation>
    </message>
    <message>
        <source>SONG</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>VIDEO</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>NDI INPUT</source>
        <translation>NDI 输入</translation>
    </message>
    <message>
        <source>No USB Drive connected - insert to select BMP/JPG files</source>
        <translation>未连接U盘 - 插入后选择 BMP/JPG 文件</translation>
    </message>
    <message>
        <source>No USB Drive connected - insert to select PNG/JPG files</source>
        <translation>未连接U盘 - 插入后选择 PNG/JPG 文件</translation>
    </message>
    <message>
        <source>No USB Drive connected - insert to select MP3 files</source>
        <translation>未连接U盘 - 插入后选择 MP3 文件</translation>
    </message>
    <message>
        <source>No USB Drive connected - insert to select MP4 files</source>
        <translation>未连接U盘 - 插入后选择 MP4 文件</translation>
    </message>
    <message>
        <source>No BMP/JPG files found on USB in %1</source>
        <translation>U盘 %1 中没有 BMP/JPG 文件</translation>
    </message>
    <message>
        <source>BMP/JPG files on USB in %1</source>
        <translation>U盘 %1 中的 BMP/JPG 文件</translation>
    </message>
    <message>
        <source>No PNG/JPG files found on USB in %1</source>
        <translation>U盘 %1 中没有 PNG/JPG 文件</translation>
    </message>
    <message>
        <source>PNG/JPG files on USB in %1</source>
        <translation>U盘 %1 中的 PNG/JPG 文件</translation>
    </message>
    <message>
        <source>No MP3 files found on USB in %1</source>
        <translation>U盘 %1 中没有 MP3 文件</translation>
    </message>
    <message>
        <source>MP3 files on USB in %1</source>
        <translation>U盘 %1 中的 MP3 文件</translation>
    </message>
    <message>
        <source>No MP4 files found on USB in %1</source>
        <translation>U盘 %1 中没有 MP4 文件</translation>
    </message>
    <message>
        <source>MP4 files on USB in %1</source>
        <translation>U盘 %1 中的 MP4 文件</translation>
    </message>
    <message>
        <source>Cheer.mp3</source>
        <translation>欢呼</translation>
    </message>
    <message>
        <source>Caw.mp3</source>
        <translation>乌鸦</translation>
    </message>
    <message>
        <source>Dindin.mp3</source>
        <translation>叮叮</translation>
    </message>
    <message>
        <source>Airhorn.mp3</source>
        <translation>汽笛</translation>
    </message>
    <message>
        <source>Kiss.mp3</source>
        <translation>亲吻</translation>
    </message>
    <message>
        <source>Pubg.mp3</source>
        <translation>枪声</translation>
    </message>
    <message>
        <source>Trombone.mp3</source>
        <translation>长号</translation>
    </message>
    <message>
        <source>Laughter.mp3</source>
        <translation>笑声</translation>
    </message>
    <message>
        <source>USB Files</source>
        <translation>U盘文件</translation>
    </message>
    <message>
        <source>Material</source>
        <translation>素材</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>search NDI</source>
        <translation>搜索 NDI</translation>
    </message>
    <message>
        <source>Searching ...</source>
        <translation>搜索中 ...</translation>
    </message>
</context>
<context>
    <name>MenuForm_Material</name>
    <message>
        <source>Tips</source>
        <translation type="unfinished">提示</translation>
    </message>
    <message>
        <source>Material is changing!</source>
        <translation>素材切换中！</translation>
    </message>
    <message>
        <source>Create Bin For Pic Error!</source>
        <translation>图片转换失败！</translation>
    </message>
    <message>
        <source>Choose pic error!</source>
        <translation>请先选择位置！</translation>
    </message>
    <message>
        <source>Loading ...</source>
        <translation type="unfinished">加载中 ...</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>背景</translation>
    </message>
    <message>
        <source>LOGO</source>
        <translation type="unfinished">台标</translation>
    </message>
    <message>
        <source>OVERLAY</source>
        <translation type="unfinished">叠加</translation>
    </message>
    <message>
        <source>NDI</source>
        <translation>NDI</translation>
    </message>
    <message>
        <source>Delete the </source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>已断开</translation>
    </message>
</context>
<context>
    <name>MenuForm_VideoReplay</name>
    <message>
        <source>Replay Time</source>
        <translation>回放时长</translation>
    </message>
    <message>
        <source>Replay Speed</source>
        <translation>回放速度</translation>
    </message>
    <message>
        <source>Fragment List</source>
        <translation>片段列表</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>PublicMediaPlayer</name>
    <message>
        <source>Loading ...</source>
        <translation type="unfinished">加载中 ...</translation>
    </message>
</context>
<context>
    <name>MenuForm_Output</name>
    <message>
        <source>Multi-View</source>
        <translation>多画面</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>主输出</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Stream</source>
        <translation>直播</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录制</translation>
    </message>
    <message>
        <source>Usb2 Mode</source>
        <translation>USB2 模式</translation>
    </message>
    <message>
        <source>YARRO Cloud</source>
        <translation>YARRO 云</translation>
    </message>
    <message>
        <source>NDI</source>
        <translation>NDI</translation>
    </message>
    <message>
        <source>Waring</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Can not connect to </source>
        <translation>无法连接到 </translation>
    </message>
    <message>
        <source>Verification Code</source>
        <translation>验证码</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>to bind with code</source>
        <translation>使用验证码绑定</translation>
    </message>
    <message>
        <source>is not bond to YARRO Cloud yet</source>
        <translation>尚未绑定 YARRO 云</translation>
    </message>
    <message>
        <source>Device Bound</source>
        <translation>设备已绑定</translation>
    </message>
    <message>
        <source>YARRO Cloud account number</source>
        <translation>YARRO 云账号</translation>
    </message>
</context>
<context>
    <name>MenuForm_Output_Source</name>
    <message>
        <source>Multi-View</source>
        <translation>多画面</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>主输出</translation>
    </message>
    <message>
        <source>Test Pattern</source>
        <translation>测试图</translation>
    </message>
    <message>
        <source>Multi-view</source>
        <translation>多画面</translation>
    </message>
    <message>
        <source>DVI/HDMI</source>
        <translation>DVI/HDMI</translation>
    </message>
</context>
<context>
    <name>MenuForm_Output_Resolution</name>
    <message>
        <source>(UVC-OUT/STREAM/RECORD Disable)</source>
        <translation>(UVC输出/直播/录制 不可用)</translation>
    </message>
</context>
<context>
    <name>MenuForm_Output_Stream</name>
    <message>
        <source>ON AIR</source>
        <translation>直播</translation>
    </message>
    <message>
        <source>Bit Rate</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Streaming....</source>
        <translation>推流中....</translation>
    </message>
</context>
<context>
    <name>MenuForm_Output_Record</name>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>START</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Udisk exist:</source>
        <translation>U盘存在：</translation>
    </message>
    <message>
        <source>Udisk Enough:</source>
        <translation>U盘空间足够：</translation>
    </message>
    <message>
        <source>Udisk Space:</source>
        <translation>U盘空间：</translation>
    </message>
    <message>
        <source>Format Udisk</source>
        <translation>格式化U盘</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式化</translation>
    </message>
    <message>
        <source>Format the Udisk?</source>
        <translation>格式化U盘？</translation>
    </message>
    <message>
        <source>Format Udisk Completed</source>
        <translation>U盘格式化完成</translation>
    </message>
</context>
<context>
    <name>MenuForm_Output_NDI</name>
    <message>
        <source>NDI</source>
        <translation>NDI</translation>
    </message>
    <message>
        <source>Main Stream</source>
        <translation>主码流</translation>
    </message>
    <message>
        <source>Sub Stream</source>
        <translation>子码流</translation>
    </message>
    <message>
        <source>Bit Rate</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>GOP</source>
        <translation>GOP</translation>
    </message>
    <message>
        <source>Compression Format</source>
        <translation>压缩格式</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_Usb2Mode</name>
    <message>
        <source>UVC Output</source>
        <translation>UVC 输出</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录制</translation>
    </message>
    <message>
        <source>Mobile Net Connection</source>
        <translation>手机网络共享</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Make sure USB2 disconnects before switch!</source>
        <translation>切换前请确认 USB2 已断开！</translation>
    </message>
</context>
<context>
    <name>MenuForm_Scene</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save the view</source>
        <translation>保存场景</translation>
    </message>
    <message>
        <source>Save the edited content ?</source>
        <translation>是否保存编辑的内容？</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete the view</source>
        <translation>删除场景</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Add the preset</source>
        <translation>添加预设</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>Replace the preset</source>
        <translation>替换预设</translation>
    </message>
    <message>
        <source>Delete the preset</source>
        <translation>删除预设</translation>
    </message>
</context>
<context>
    <name>MenuForm_SceneSave</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save the view</source>
        <translation>保存场景</translation>
    </message>
    <message>
        <source>Overwrite the view</source>
        <translation>覆盖场景</translation>
    </message>
</context>
<context>
    <name>PublicScenes</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save successful</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_SceneLoop</name>
    <message>
        <source>Scene Loop</source>
        <translation>场景轮播</translation>
    </message>
    <message>
        <source>Loop spacing</source>
        <translation>轮播间隔</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_TBar</name>
    <message>
        <source>First: Push T-Bar to the top</source>
        <translation>第一步：将推杆推到顶端</translation>
    </message>
    <message>
        <source>First: Push T-Bar to the bottom</source>
        <translation>第一步：将推杆推到底端</translation>
    </message>
    <message>
        <source>Second: Open the switch</source>
        <translation>第二步：打开开关</translation>
    </message>
    <message>
        <source>Third: Push T-Bar to the bottom</source>
        <translation>第三步：将推杆推到底端</translation>
    </message>
    <message>
        <source>Third: Push T-Bar to the top</source>
        <translation>第三步：将推杆推到顶端</translation>
    </message>
    <message>
        <source>Fourth: Open the switch</source>
        <translation>第四步：打开开关</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>校准</translation>
    </message>
    <message>
        <source>Calibrating falied! plesse recalibrate</source>
        <translation>校准失败！请重新校准</translation>
    </message>
    <message>
        <source>Calibration successful</source>
        <translation>校准成功</translation>
    </message>
</context>
<context>
    <name>OutputLib</name>
    <message>
        <source>YES</source>
        <translation>是</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Low(2Mbps)</source>
        <translation>低(2Mbps)</translation>
    </message>
    <message>
        <source>Middle(4Mbps)</source>
        <translation>中(4Mbps)</translation>
    </message>
    <message>
        <source>High(6Mbps)</source>
        <translation>高(6Mbps)</translation>
    </message>
    <message>
        <source>Best(8Mbps)</source>
        <translation>超清(8Mbps)</translation>
    </message>
    <message>
        <source>Best(16Mbps)</source>
        <translation>超清(16Mbps)</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>横屏</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>竖屏</translation>
    </message>
</context>
<context>
    <name>PublicShortcutKeys</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Whether to enter standby mode</source>
        <translation>是否进入待机模式</translation>
    </message>
    <message>
        <source>Please waiting ...</source>
        <translation>请稍候...</translation>
    </message>
    <message>
        <source>Backup background is empty</source>
        <translation>备用背景为空</translation>
    </message>
</context>
<context>
    <name>MenuForm_Audio</name>
    <message>
        <source>ON</source>
        <translation>开</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Listen</source>
        <translation>监听</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>扬声器</translation>
    </message>
    <message>
        <source>Earphone</source>
        <translation>耳机</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>Audio Delay</source>
        <translation>音频延时</translation>
    </message>
</context>
<context>
    <name>PublicSceneKeys</name>
    <message>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>Replace the preset</source>
        <translation>替换预设</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Add the preset</source>
        <translation>添加预设</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save successful</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_VFA</name>
    <message>
        <source>VFA(Video Follow Audio)</source>
        <translation>视频跟随音频</translation>
    </message>
    <message>
        <source>Min Detection Time(sec)</source>
        <translation>最短检测时间(秒)</translation>
    </message>
    <message>
        <source>Min Live/pgm Time(sec)</source>
        <translation>最短直播/节目时间(秒)</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>高级设置</translation>
    </message>
</context>
<context>
    <name>MenuForm_VFA</name>
    <message>
        <source>Advanced Settings</source>
        <translation>高级设置</translation>
    </message>
    <message>
        <source>Audio Source</source>
        <translation>音频源</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>Action to Take</source>
        <translation>执行动作</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
</context>
<context>
    <name>FlatVFAItem</name>
    <message>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>Audio Source</source>
        <translation>音频源</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>Action to Take</source>
        <translation>执行动作</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>MenuForm_Preview</name>
    <message>
        <source>Jump to pre monitoring</source>
        <translation>跳转到预监</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
</context>
<context>
    <name>MenuForm_PTZ</name>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Add the preset</source>
        <translation>添加预设</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>Replace the preset</source>
        <translation>替换预设</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete the preset</source>
        <translation>删除预设</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>变焦</translation>
    </message>
    <message>
        <source>Focus</source>
        <translation>聚焦</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预置位</translation>
    </message>
</context>
<context>
    <name>MenuForm_PTZ_Search</name>
    <message>
        <source>IP Search</source>
        <translation>IP搜索</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>搜索中...</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_PTZ</name>
    <message>
        <source>PGM PTZ Protect</source>
        <translation>PGM云台保护</translation>
    </message>
</context>
<context>
    <name>MenuForm_Analog_Audio</name>
    <message>
        <source>Instrument</source>
        <translation>乐器</translation>
    </message>
    <message>
        <source>Dynamic</source>
        <translation>动圈麦克风</translation>
    </message>
    <message>
        <source>Condenser</source>
        <translation>电容麦克风</translation>
    </message>
    <message>
        <source>Line-In</source>
        <translation>线路输入</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>主页</translation>
    </message>
    <message>
        <source>Electric level</source>
        <translation>电平</translation>
    </message>
    <message>
        <source>Advance set</source>
        <translation>高级设置</translation>
    </message>
</context>
<context>
    <name>AudioEffectPage</name>
    <message>
        <source>Instrument</source>
        <translation>乐器</translation>
    </message>
    <message>
        <source>Dynamic</source>
        <translation>动圈麦克风</translation>
    </message>
    <message>
        <source>Condenser</source>
        <translation>电容麦克风</translation>
    </message>
    <message>
        <source>Line-In</source>
        <translation>线路输入</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>开</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
</context>
<context>
    <name>AudioEcho</name>
    <message>
        <source>Echo</source>
        <translation>回声</translation>
    </message>
    <message>
        <source>Cutoff frequency</source>
        <translation>截止频率</translation>
    </message>
    <message>
        <source>Delay</source>
        <translation>延时</translation>
    </message>
    <message>
        <source>Dry</source>
        <translation>干声</translation>
    </message>
    <message>
        <source>Attenuation</source>
        <translation>衰减</translation>
    </message>
    <message>
        <source>Max delay</source>
        <translation>最大延时</translation>
    </message>
    <message>
        <source>Wet</source>
        <translation>湿声</translation>
    </message>
</context>
<context>
    <name>AudioReverb</name>
    <message>
        <source>Reverb</source>
        <translation>混响</translation>
    </message>
    <message>
        <source>Dry</source>
        <translation>干声</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Damping</source>
        <translation>阻尼</translation>
    </message>
    <message>
        <source>Wet</source>
        <translation>湿声</translation>
    </message>
    <message>
        <source>Room</source>
        <translation>房间</translation>
    </message>
</context>
<context>
    <name>AudioVoiceChange</name>
    <message>
        <source>VoiceChange</source>
        <translation>变声</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>音调</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>共振峰</translation>
    </message>
</context>
<context>
    <name>AudioEqualizer</name>
    <message>
        <source>Equalizer</source>
        <translation>均衡器</translation>
    </message>
    <message>
        <source>High Bell</source>
        <translation>高频中心</translation>
    </message>
    <message>
        <source>Mid Bell</source>
        <translation>中频中心</translation>
    </message>
    <message>
        <source>Low Bell</source>
        <translation>低频中心</translation>
    </message>
    <message>
        <source>High Gain</source>
        <translation>高频增益</translation>
    </message>
    <message>
        <source>Mid Gain</source>
        <translation>中频增益</translation>
    </message>
    <message>
        <source>Low Gain</source>
        <translation>低频增益</translation>
    </message>
    <message>
        <source>High</source>
        <translation>高频</translation>
    </message>
    <message>
        <source>Mid</source>
        <translation>中频</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低频</translation>
    </message>
</context>
<context>
    <name>AudioOnOffSwitch</name>
    <message>
        <source>ON</source>
        <translation>开</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
</context>
<context>
    <name>AudioNoiseReduction</name>
    <message>
        <source>Noise Reduction</source>
        <translation>降噪</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>等级</translation>
    </message>
</context>
<context>
    <name>AudioAdvance</name>
    <message>
        <source>Instrument</source>
        <translation>乐器</translation>
    </message>
    <message>
        <source>Dynamic</source>
        <translation>动圈麦克风</translation>
    </message>
    <message>
        <source>Condenser</source>
        <translation>电容麦克风</translation>
    </message>
    <message>
        <source>Line-In</source>
        <translation>线路输入</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation>降噪</translation>
    </message>
    <message>
        <source>Equalizer</source>
        <translation>均衡器</translation>
    </message>
    <message>
        <source>Echo</source>
        <translation>回声</translation>
    </message>
    <message>
        <source>Reverb</source>
        <translation>混响</translation>
    </message>
    <message>
        <source>VoiceChange</source>
        <translation>变声</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>主页</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_Language</name>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
</context>
<context>
    <name>MenuForm_BlueTooth</name>
    <message>
        <source>BlueTooth</source>
        <translation>蓝牙</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>设备名称</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_Version</name>
    <message>
        <source>Model Name</source>
        <translation>型号名称</translation>
    </message>
    <message>
        <source>SN</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Model Version</source>
        <translation>版本号</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please insert udisk!</source>
        <translation>请插入U盘!</translation>
    </message>
    <message>
        <source>Log exporting...</source>
        <translation>日志导出中...</translation>
    </message>
    <message>
        <source>Log export finished!</source>
        <translation>日志导出完成!</translation>
    </message>
    <message>
        <source>Log export failed!</source>
        <translation>日志导出失败!</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_Factory</name>
    <message>
        <source>Version:</source>
        <translation>版本:</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>恢复出厂设置</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_Update</name>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Update File</source>
        <translation>升级文件</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Check for upgrades</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please stop streaming and recording</source>
        <translation>请先停止推流和录制</translation>
    </message>
    <message>
        <source>File name can&apos;t contain the following characters: () {} []</source>
        <translation>文件名不能包含以下字符: () {} []</translation>
    </message>
</context>
<context>
    <name>MenuForm_Update_Online</name>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please stop streaming and recording</source>
        <translation>请先停止推流和录制</translation>
    </message>
    <message>
        <source>Packge Name Error!</source>
        <translation>升级包名称错误!</translation>
    </message>
    <message>
        <source>waiting for checking...</source>
        <translation>正在检查...</translation>
    </message>
    <message>
        <source>Current Version is the latest</source>
        <translation>当前已是最新版本</translation>
    </message>
    <message>
        <source>Finding new versions</source>
        <translation>发现新版本</translation>
    </message>
    <message>
        <source>New version downloading...</source>
        <translation>新版本下载中...</translation>
    </message>
    <message>
        <source> Please check network connection </source>
        <translation>请检查网络连接</translation>
    </message>
    <message>
        <source>The device will stop until the upgrade succeed.</source>
        <translation>升级成功前设备将停止工作。</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>DownLoad</source>
        <translation>下载</translation>
    </message>
</context>
<context>
    <name>MenuForm_Setting_LED</name>
    <message>
        <source>linsm TS</source>
        <translation>linsm TS</translation>
    </message>
    <message>
        <source>novastar MSD</source>
        <translation>novastar MSD</translation>
    </message>
    <message>
        <source>Ctrl MFRS</source>
        <translation>控制卡厂商</translation>
    </message>
    <message>
        <source>Send Card No.</source>
        <translation>发送卡序号</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>网口</translation>
    </message>
    <message>
        <source>Display Connection</source>
        <translation>走线方式</translation>
    </message>
    <message>
        <source>Cabinet Width</source>
        <translation>箱体宽度</translation>
    </message>
    <message>
        <source>Cabinet Height</source>
        <translation>箱体高度</translation>
    </message>
    <message>
        <source>Cabinet Col</source>
        <translation>箱体列数</translation>
    </message>
    <message>
        <source>Cabinet Row</source>
        <translation>箱体行数</translation>
    </message>
    <message>
        <source>X Offset</source>
        <translation>X偏移</translation>
    </message>
    <message>
        <source>Y Offset</source>
        <translation>Y偏移</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Send Card Type</source>
        <translation>发送卡类型</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>网口</translation>
    </message>
    <message>
        <source>ConnectType</source>
        <translation>连接方式</translation>
    </message>
</context>
<context>
    <name>TestBaseForm</name>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Attention! There are keys not completed the test!</source>
        <translation>注意！还有按键未完成测试！</translation>
    </message>
</context>
<context>
    <name>TestForm_Audio</name>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>开</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
</context>
<context>
    <name>TestForm_Interface</name>
    <message>
        <source>Interface</source>
        <translation>接口</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>Net Port</source>
        <translation>网口</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
</context>
<context>
    <name>TestForm_Key</name>
    <message>
        <source>Keypad</source>
        <translation>按键</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Fan</source>
        <translation>风扇</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>KeyColor</source>
        <translation>按键颜色</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>按键</translation>
    </message>
</context>
<context>
    <name>TestForm_TouchTest</name>
    <message>
        <source>First</source>
        <translation>第一步</translation>
    </message>
    <message>
        <source>Second</source>
        <translation>第二步</translation>
    </message>
    <message>
        <source>Third</source>
        <translation>第三步</translation>
    </message>
    <message>
        <source>Fourth</source>
        <translation>第四步</translation>
    </message>
    <message>
        <source>Fifth</source>
        <translation>第五步</translation>
    </message>
    <message>
        <source>Please touch the upper left corner of the screen</source>
        <translation>请点击屏幕左上角</translation>
    </message>
    <message>
        <source>Please touch the upper right corner of the screen</source>
        <translation>请点击屏幕右上角</translation>
    </message>
    <message>
        <source>Please touch the lower left corner of the screen</source>
        <translation>请点击屏幕左下角</translation>
    </message>
    <message>
        <source>Please touch the lower right corner of the screen</source>
        <translation>请点击屏幕右下角</translation>
    </message>
    <message>
        <source>Please touch the center of the screen</source>
        <translation>请点击屏幕中心</translation>
    </message>
    <message>
        <source>Touch Screen</source>
        <translation>触摸屏</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
</context>
</TS>
