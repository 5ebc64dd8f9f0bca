#!/usr/bin/env bash
# Builds the Debian package, has lintian judge it, unpacks it into a throwaway root and
# starts both programs from there, through their links in bin/. It holds that the files
# and links lie where a desktop and man look for them, that the dependencies were read from
# the program's shared libraries, that the programs ship stripped and the terminal program
# links no Qt, that the user's guide is installed with its pictures, and that the installed
# programs find their languages and the guide: the window comes up and shuts down cleanly,
# saving its options, and the terminal program copies a file without a display.
#
# Usage: PackageInstallsAndRuns.sh CPACK CPACK_CONFIG VERSION APP_ID LANGUAGE_DIR LSAN_SUPPRESSIONS
set -euo pipefail

cpack=$1 cpack_config=$2 version=$3 app_id=$4 language_dir=$5 lsan_suppressions=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# --- The package --------------------------------------------------------------------
if ! "$cpack" -G DEB --config "$cpack_config" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
fi
packages=("$work"/out/*.deb)
[[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || fail "expected one package, found: ${packages[*]}"
package=${packages[0]}

field() { dpkg-deb --field "$package" "$1"; }
[[ $(field Package) == tellbrook ]] || fail "package name is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "package version is '$(field Version)', not $version"
[[ $(field Section) == utils ]] || fail "package section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "package names no maintainer"
# Only dpkg-shlibdeps, reading the program's libraries, puts these in.
depends=$(field Depends)
for library in libqt6widgets6 libqt6core6 libicu libstdc++6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

# --- Debian's judge -----------------------------------------------------------------
# No overrides: the package is to pass as it is.
if ! lintian --fail-on error,warning --info "$package" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian finds errors or warnings in the package"
fi

# --- The files ----------------------------------------------------------------------
root=$work/root
dpkg -x "$package" "$root"
program_dir=$root/usr/lib/tellbrook

for program in tellbrook tellbrook-cli; do
    [[ -f $program_dir/$program && -x $program_dir/$program ]] || fail "no $program in usr/lib/tellbrook"
    [[ -L $root/usr/bin/$program ]] || fail "usr/bin/$program is not a link"
    link=$(readlink "$root/usr/bin/$program")
    [[ $link == ../lib/tellbrook/$program ]] || fail "usr/bin/$program points to '$link'"
    [[ $(file -b "$program_dir/$program") == *", stripped"* ]] || fail "$program is not stripped"
    gzip -t "$root/usr/share/man/man1/$program.1.gz" || fail "no compressed manual page for $program"
done
if readelf -d "$program_dir/tellbrook-cli" | grep -q 'NEEDED.*libQt'; then
    fail "tellbrook-cli links Qt"
fi
doc=$root/usr/share/doc/tellbrook
[[ -f $doc/copyright ]] || fail "no copyright file"
grep -q "Rescuing a file" "$doc/guide/index.html" || fail "no user's guide in $doc/guide"
for picture in $(grep -o 'src="[^"]*"' "$doc/guide/index.html" | cut -d'"' -f2); do
    [[ -f $doc/guide/$picture ]] || fail "the guide's picture $picture is not installed"
done
[[ $(zcat "$doc/changelog.gz" | head -n 1) == "tellbrook ($version) "* ]] ||
    fail "the changelog's latest entry is not version $version"

shipped=0
for language in "$language_dir"/Tellbro_*.lng; do
    name=$(basename "$language")
    cmp -s "$language" "$program_dir/$name" || fail "$name is missing or differs next to the program"
    shipped=$((shipped + 1))
done
((shipped > 0)) || fail "no language files found in $language_dir"

desktop=$root/usr/share/applications/$app_id.desktop
[[ -f $desktop ]] || fail "no desktop entry $app_id.desktop"
for line in "Exec=tellbrook" "Icon=tellbrook" "GenericName=File rescue" "Categories=Utility;"; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks '$line'"
done
[[ -f $root/usr/share/icons/hicolor/scalable/apps/tellbrook.svg ]] || fail "no scalable icon"
[[ -f $root/usr/share/metainfo/$app_id.metainfo.xml ]] || fail "no AppStream metadata"

# --- The installed program ----------------------------------------------------------
# German user, empty settings: the program can only come up in German (1031) if it found
# the language files next to its real file, through the link. Started from an empty
# directory so that nothing in the current directory could stand in for them.
mkdir "$work/config" "$work/cwd"
mkdir -m 700 "$work/runtime"
status=0
(cd "$work/cwd" && env -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 \
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    TELLBROOK_SMOKE_TEST=1 \
    LSAN_OPTIONS="suppressions=$lsan_suppressions" \
    timeout --kill-after=10 120 "$root/usr/bin/tellbrook" >"$work/stdout" 2>"$work/stderr") ||
    status=$?
if ((status != 0)); then
    cat "$work/stdout" "$work/stderr" >&2
    fail "the installed program exited with status $status"
fi
grep -qxF "main window shown in language 1031" "$work/stdout" || {
    cat "$work/stdout" "$work/stderr" >&2
    fail "the main window did not come up in German"
}
# Help > Contents finds the installed guide from the program's real folder.
grep -qxF "user's guide: $doc/guide/index.html" "$work/stdout" || {
    cat "$work/stdout" >&2
    fail "the installed program does not find its guide at $doc/guide/index.html"
}
# Shut-down saves the options: the window was closed through its normal path.
settings=$work/config/tellbrook/registry.reg
[[ -f $settings ]] || fail "no settings written at shut-down"
grep -qi '"LocaleID"=dword:00000407' "$settings" || fail "saved settings lack the German locale id"

# The terminal program, without a display, in the user's language and number format: it
# too finds the languages next to its real file.
printf 'rescued bytes\n' >"$work/source"
status=0
(cd "$work/cwd" && env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 \
    XDG_CONFIG_HOME="$work/config" LSAN_OPTIONS="suppressions=$lsan_suppressions" \
    timeout --kill-after=10 60 "$root/usr/bin/tellbrook-cli" "$work/source" "$work/copy" \
    </dev/null >"$work/cli.out" 2>"$work/cli.err") || status=$?
if ((status != 0)) || ! cmp -s "$work/source" "$work/copy"; then
    cat "$work/cli.out" "$work/cli.err" >&2
    fail "the installed tellbrook-cli exited with status $status"
fi
grep -qxF "Datei nach 1 Durchgängen vollständig kopiert." "$work/cli.out" || {
    cat "$work/cli.out" >&2
    fail "tellbrook-cli did not report in German"
}

echo "package $(basename "$package"): lintian passes, and both programs start and end cleanly"
