#!/bin/sh
# Regenerates the bundle icons and the default window icon from icon.svg.
# Needs rsvg-convert (librsvg2-bin), convert (imagemagick) and png2icns
# (icnsutils). The outputs are checked in; the build never runs this script.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() { # size output
  rsvg-convert --width "$1" --height "$1" --format png "$here/icon.svg" --output "$2"
}

render 32 "$here/32x32.png"
render 128 "$here/128x128.png"
render 256 "$here/128x128@2x.png"

# Extra sizes used only inside the container formats.
for size in 16 24 48 64 512; do
  render "$size" "$work/$size.png"
done

png2icns "$here/icon.icns" "$work/16.png" "$here/32x32.png" "$here/128x128.png" \
  "$here/128x128@2x.png" "$work/512.png" >/dev/null

# Each ICO entry stays 32-bit RGBA with its alpha.
convert "$work/16.png" "$work/24.png" "$here/32x32.png" "$work/48.png" "$work/64.png" \
  "$here/128x128@2x.png" -define icon:format=png "$here/icon.ico"
