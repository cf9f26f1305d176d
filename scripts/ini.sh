# Sourced by ./run: small edits of the console's INI settings file.

# The lowest COM number that [Ports] does not name yet.
kv27_ini_free_com() {
  local ini=$1 n
  local taken=" "
  if [ -f "$ini" ]; then
    taken+=$(awk '/^\[/{s=($0=="[Ports]")} s && match($0,/^[Cc][Oo][Mm][0-9]+=/){print substr($0,4,RLENGTH-4)}' "$ini" | tr '\n' ' ')
  fi
  for n in $(seq 1 100); do
    case "$taken" in *" $n "*) ;; *) echo "$n"; return 0 ;; esac
  done
  echo "No free COM number in [Ports] of $ini" >&2
  return 1
}

# Adds COMn=device to [Ports], making the section if needed.
kv27_ini_set_port() {
  local ini=$1 n=$2 dev=$3
  mkdir -p "$(dirname "$ini")"
  touch "$ini"
  if grep -q '^\[Ports\]' "$ini"; then
    awk -v line="COM$n=$dev" '{print} $0=="[Ports]"{print line}' "$ini" >"$ini.tmp" && mv "$ini.tmp" "$ini"
  else
    printf '\n[Ports]\nCOM%s=%s\n' "$n" "$dev" >>"$ini"
  fi
}

# Removes exactly the COMn=device line that kv27_ini_set_port added.
kv27_ini_remove_port() {
  local ini=$1 n=$2 dev=$3
  [ -f "$ini" ] || return 0
  awk -v line="COM$n=$dev" '/^\[/{s=($0=="[Ports]")} !(s && $0==line){print}' "$ini" >"$ini.tmp" && mv "$ini.tmp" "$ini"
}

# Sets [section] key=value only when the key is not there yet.
kv27_ini_default() {
  local ini=$1 section=$2 key=$3 value=$4
  if awk -v sec="[$section]" -v key="$key" '/^\[/{s=($0==sec)} s && index($0,key"=")==1{found=1} END{exit !found}' "$ini"; then
    return 0
  fi
  if grep -qF "[$section]" "$ini"; then
    awk -v sec="[$section]" -v line="$key=$value" '{print} $0==sec{print line}' "$ini" >"$ini.tmp" && mv "$ini.tmp" "$ini"
  else
    printf '\n[%s]\n%s=%s\n' "$section" "$key" "$value" >>"$ini"
  fi
}
