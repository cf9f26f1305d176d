#!/usr/bin/env bash
# The console's English texts: translations/kv27-console_en.ts.
#
#   scripts/translations.sh           refresh the .ts from every tr()/QT_TRANSLATE_NOOP text under
#                                     src/, then list the texts that still need an English translation
#   scripts/translations.sh --check   change nothing: fail if a text under src/ has no finished
#                                     translation or a Chinese text bypasses tr() (ctest runs this)
#
# Translate in Qt Linguist (linguist translations/kv27-console_en.ts) or in the XML itself:
# fill <translation> and remove type="unfinished". The build compiles the .ts into the program.
set -euo pipefail
cd "$(dirname "$0")/.."

ts=translations/kv27-console_en.ts
lupdate=
for candidate in /usr/lib/qt6/bin/lupdate "$(command -v lupdate6 || true)"; do
  [ -n "$candidate" ] && [ -x "$candidate" ] && { lupdate=$candidate; break; }
done
if [ -z "$lupdate" ]; then
  echo "lupdate (Qt 6) not found: apt-get install qt6-l10n-tools" >&2
  exit 1
fi

# No line numbers in the .ts: a moved text must not change the file.
update() {
  "$lupdate" -silent -locations none -no-obsolete -source-language zh_CN -target-language en \
    -extensions cpp,h src -ts "$1"
}

# Entries still to translate, as "context: source" lines.
unfinished() {
  python3 - "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
for context in ET.parse(sys.argv[1]).getroot().iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        t = message.find("translation")
        if t is None or t.get("type") in ("unfinished", "vanished", "obsolete") or not (t.text or "").strip():
            print(f"{name}: {message.findtext('source')!r}")
PY
}

# Chinese inside QStringLiteral/QLatin1String never reaches the translator.
# Font family names are names, not texts.
bypassing() {
  LC_ALL=C.UTF-8 grep -rnP '(QStringLiteral|QLatin1String|QString::fromUtf8)\("[^"]*[\x{3000}-\x{9FFF}\x{FF00}-\x{FFEF}]' \
    src --include='*.cpp' --include='*.h' | grep -v 'QStringLiteral("宋体")' || true
}

if [ "${1:-}" = --check ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$ts" "$work/current.ts"
  update "$work/current.ts"
  missing=$(unfinished "$work/current.ts")
  bypass=$(bypassing)
  [ -z "$missing" ] || { echo "Texts without an English translation (run scripts/translations.sh):"; echo "$missing"; }
  [ -z "$bypass" ] || { echo "Chinese texts that bypass tr():"; echo "$bypass"; }
  [ -z "$missing" ] && [ -z "$bypass" ] && echo "All texts translated."
  [ -z "$missing" ] && [ -z "$bypass" ]
  exit
fi

update "$ts"
missing=$(unfinished "$ts")
if [ -n "$missing" ]; then
  echo "$(wc -l <<<"$missing") text(s) to translate in $ts:"
  echo "$missing"
else
  echo "$ts: every text translated."
fi
bypass=$(bypassing)
[ -z "$bypass" ] || { echo "Chinese texts that bypass tr() (wrap them in tr()):"; echo "$bypass"; }
