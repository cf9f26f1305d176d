# Sourced by ./run: what it tells the user once the virtual module is up, in
# the language the console is about to show.

# The console's language for these arguments: --lang wins, then Language=
# in [Config] of the settings file, then Chinese, as the console decides.
kv27_console_language() {
  local ini=$1 lang=
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --lang=*) lang=${1#--lang=} ;;
      --lang) [ $# -gt 1 ] && { lang=$2; shift; } ;;
    esac
    shift
  done
  if [ -z "$lang" ] && [ -f "$ini" ]; then
    lang=$(awk -F= '/^\[/{s=($0=="[Config]")} s && $1=="Language"{v=$2} END{print v}' "$ini" | tr -d '[:space:]')
  fi
  case "$lang" in en) echo en ;; *) echo zh ;; esac
}

# The hint for the virtual module on COMn at PATH; the buttons as the window
# in that language names them.
kv27_sim_hint() {
  local com=$1 link=$2 lang=$3
  if [ "$lang" = en ]; then
    echo "Virtual module kv27-sim (station 1, 9600 8N1) is on COM$com ($link)."
    echo "Choose COM$com and 9600, press Open, then Read all, or Trend (Ctrl+T) and Start to watch the"
    echo "temperatures move. The mapping is removed when the console closes."
  else
    echo "虚拟模块 kv27-sim (站地址 1, 9600 8N1) 在 COM$com ($link)。"
    echo "选择 COM$com 和 9600, 按 打开, 再按 读取所有; 或 实时曲线 (Ctrl+T) 后按 开始, 看温度变化。"
    echo "控制台关闭时此端口映射随之删除。"
  fi
}
