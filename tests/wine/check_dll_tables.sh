#!/usr/bin/env bash
# Reads the built DLL's export and import tables and checks them against
# what the engine and a bare Windows installation provide: exactly the four
# exports by name with ordinals 1 to 4 in alphabetical order, and imports
# from system DLLs only.
set -u
dll=${1:?usage: check_dll_tables.sh path/to/gfxd3d7.dll}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}

if ! command -v "$objdump" >/dev/null 2>&1; then
  echo "$objdump not found: install the package binutils-mingw-w64-i686"
  exit 77
fi

tables=$("$objdump" -p "$dll") || { echo "cannot read $dll"; exit 1; }
failed=0
report() {  # report <ok> <text>
  if [ "$1" = 0 ]; then echo "pass  $2"; else echo "FAIL  $2"; failed=1; fi
}

ordinal_base=$(printf '%s\n' "$tables" | sed -nE 's/^Ordinal Base[[:space:]]+([0-9]+)$/\1/p')
[ "$ordinal_base" = "1" ]
report $? "ordinal base ${ordinal_base:-missing}"

# Lines of the "[Ordinal/Name Pointer] Table" read "[   0] CrearDevice", the
# ordinal less the base; some binutils add "+base[   1] <hint>" before the name.
exports=$(printf '%s\n' "$tables" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -nE 's/^[[:space:]]*\[ *([0-9]+)\] (\+base\[ *[0-9]+\] +[0-9a-fA-F]+ +)?([^[:space:]]+)$/\1 \3/p' |
  while read -r index name; do echo "$((index + ${ordinal_base:-0})) $name"; done)
expected=$'1 CrearDevice\n2 DescripcionDispositivo\n3 DestruirDevice\n4 NumeroDispositivos'
[ "$exports" = "$expected" ]
report $? "exports (ordinal name): $(printf '%s' "$exports" | tr '\n' ',')"

dll_name=$(printf '%s\n' "$tables" | sed -nE 's/^Name[[:space:]]+[0-9a-fA-F]+[[:space:]]+(.+)$/\1/p')
[ "$dll_name" = "gfxd3d7.dll" ]
report $? "export directory names the module \"$dll_name\""

# The Export Address Table must hold exactly the four entries: a decorated
# or stray export would add one.
address_entries=$(printf '%s\n' "$tables" | sed -n '/^Export Address Table/,/^$/p' | grep -cE '^[[:space:]]*\[ *[0-9]+\]')
[ "$address_entries" = 4 ]
report $? "export address table has $address_entries entries"

imports=$(printf '%s\n' "$tables" | sed -nE 's/^[[:space:]]*DLL Name: (.+)$/\1/p' | tr '[:lower:]' '[:upper:]' | sort -u)
allowed='KERNEL32.DLL USER32.DLL DDRAW.DLL MSVCRT.DLL'
foreign=""
for name in $imports; do
  case " $allowed " in *" $name "*) ;; *) foreign="$foreign $name" ;; esac
done
[ -n "$imports" ] && [ -z "$foreign" ]
report $? "imports only system DLLs: $(printf '%s' "$imports" | tr '\n' ' ')${foreign:+(foreign:$foreign)}"

exit $failed
