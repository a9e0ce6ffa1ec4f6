#!/bin/sh
# cmake --install into a scratch prefix, as a user's ~/.local: the tool and the
# engine run from there, the desktop entry is valid, and in a desktop whose data
# home is that prefix a *.qel file is application/x-qel, opened by the entry.
# usage: desktop_install.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
. "$(dirname "$0")/common.sh"
prefix="$work/home/.local"

cmake --install "$build" --prefix "$prefix" > install.txt 2>&1
check "exit status of the install" 0 "$?"
check "installed files" "bin/qeltool
bin/razivoriz
lib/razivoriz/razivoriz
share/applications/razivoriz.desktop
share/icons/hicolor/scalable/apps/razivoriz.svg
share/icons/hicolor/scalable/mimetypes/application-x-qel.svg
share/mime/packages/razivoriz.xml" \
  "$(cd "$prefix" && find bin lib share/applications share/icons share/mime/packages \( -type f -o -type l \) \
      -not -name '*.cache' -not -path 'lib/razivoriz/plugins/*' | sort)"

entry="$prefix/share/applications/razivoriz.desktop"
desktop-file-validate "$entry" > validate.txt 2>&1
check "the desktop entry is valid" "0 " "$? $(cat validate.txt)"
check "the entry runs the installed engine" "Exec=\"$prefix/bin/razivoriz\" %f" "$(grep '^Exec=' "$entry")"

# A desktop that reads its data from the prefix (gio reads the MIME database there).
export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME="$work/home/.config"
export XDG_CURRENT_DESKTOP=GNOME HOME="$work/home"
cp -r "$source/examples/hello" hello
"$prefix/bin/qeltool" build hello -o hello.qel > /dev/null 2>&1
check "a package file's type" "application/x-qel" "$(xdg-mime query filetype hello.qel)"
check "the application for it" "razivoriz.desktop" "$(xdg-mime query default application/x-qel)"

# The installed tool finds the installed engine, and that its plugin folder.
QT_QPA_PLATFORM=offscreen RAZIVORIZ_REGISTRY_DIR="$work/registry" "$prefix/bin/qeltool" run hello.qel > run.txt 2> /dev/null
check "the installed engine runs a package" "0 Hello, World" "$? $(head -1 run.txt)"
exit $failed
