#!/usr/bin/env bash
# Builds the C libraries Vantorel needs for 64-bit Windows (mingw-w64, POSIX threads) from Debian 12's own source
# packages into PREFIX: SQLite (static), libcurl with Schannel (Windows' own TLS and certificate store, no
# OpenSSL; a DLL), libxlsxwriter (static) and libxml2 (static, Debian's patches applied); toml++ is headers only
# and taken from Debian's package as it is. zlib is Debian's mingw build (libz-mingw-w64-dev).
# Usage: build-deps.sh PREFIX TOOLCHAIN-FILE [WORKDIR]
set -euo pipefail
prefix=${1:?usage: build-deps.sh PREFIX TOOLCHAIN-FILE [WORKDIR]}
toolchain=${2:?usage: build-deps.sh PREFIX TOOLCHAIN-FILE [WORKDIR]}
work=${3:-$(mktemp -d)}
host=x86_64-w64-mingw32
export DEBIAN_FRONTEND=noninteractive
missing=()
for p in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev cmake ninja-build dpkg-dev tcl \
         make autoconf automake libtool pkg-config libtomlplusplus-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# A library built by an older recipe than this one is built again: 2 keeps the build folders out of the binaries.
recipe=2
stamp="$prefix/share/vantorel-deps-recipe"
if [ "$(cat "$stamp" 2>/dev/null)" != "$recipe" ]; then
  rm -f "$prefix/lib/libxlsxwriter.a"
fi
# Nothing to do once every library is there.
if [ -f "$prefix/lib/libsqlite3.a" ] && [ -f "$prefix/lib/libcurl.dll.a" ] && [ -f "$prefix/lib/libxlsxwriter.a" ] \
   && [ -f "$prefix/lib/libxml2.a" ] && [ -f "$prefix/include/toml++/toml.h" ] && [ -f "$prefix/bin/zlib1.dll" ]; then
  exit 0
fi
if ! apt-cache showsrc sqlite3 2>/dev/null | grep -q '^Version: 3.40'; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > /etc/apt/sources.list.d/debian-src.sources
  apt-get update -qq
fi
mkdir -p "$work" "$prefix/include" "$prefix/lib" "$prefix/bin"
cd "$work"
# A source package's upstream tarball unpacked into DIR (its signature file left aside).
unpack() {
  local package=$1 dir=$2 tarball
  [ -d "$dir" ] && return
  apt-get source --download-only "$package" >/dev/null 2>&1
  tarball=$(ls "${package}"_*.orig.tar.* | grep -v '\.asc$' | head -1)
  mkdir "$dir" && tar -xf "$tarball" -C "$dir" --strip-components=1
}
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib

# SQLite: the amalgamation made from the source tree, compiled as a static library.
if [ ! -f "$prefix/lib/libsqlite3.a" ]; then
  unpack sqlite3 sqlite3-src
  # The amalgamation is made by tools built for this machine; only sqlite3.c is compiled for Windows.
  (cd sqlite3-src && { [ -f sqlite3.c ] || { CC=gcc ./configure >/dev/null && make CC=gcc sqlite3.c >/dev/null; }; }
   # As Debian builds it, column metadata included (the reply data set reads which table a column is from).
   $CC -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE \
     -c sqlite3.c -o sqlite3.o
   $AR rcs "$prefix/lib/libsqlite3.a" sqlite3.o
   cp sqlite3.h sqlite3ext.h "$prefix/include/")
fi

# libcurl with Schannel, HTTP(S) only.
if [ ! -f "$prefix/lib/libcurl.dll.a" ]; then
  unpack curl curl-src
  (cd curl-src && ./configure --host=$host --prefix="$prefix" --with-schannel --without-openssl --without-gnutls \
     --with-zlib=/usr/$host --without-libpsl --without-brotli --without-zstd --without-nghttp2 --without-libidn2 \
     --without-librtmp --without-libssh2 --disable-ldap --disable-ldaps --disable-rtsp --disable-dict \
     --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-smtp --disable-gopher --disable-mqtt \
     --disable-smb --disable-manual --disable-static --enable-shared >/dev/null
   make -j"$(nproc)" -C lib >/dev/null && make -C lib install >/dev/null && make -C include install >/dev/null)
fi

# libxlsxwriter with its bundled minizip, over zlib.
if [ ! -f "$prefix/lib/libxlsxwriter.a" ]; then
  unpack libxlsxwriter xlsxwriter-src
  cmake -S xlsxwriter-src -B xlsxwriter-build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF -DZLIB_ROOT=/usr/$host -DCMAKE_C_FLAGS="-ffile-prefix-map=$work/=" >/dev/null
  cmake --build xlsxwriter-build >/dev/null && cmake --install xlsxwriter-build >/dev/null
fi
# libxml2's HTML parser and XPath: pages reach it as UTF-8, so no iconv; no network, compression or Python.
# Its source with Debian's patches (the security fixes of Debian 12's package).
if [ ! -f "$prefix/lib/libxml2.a" ]; then
  if [ ! -d libxml2-src ]; then
    apt-get source --download-only libxml2 >/dev/null 2>&1
    dpkg-source -x "$(ls libxml2_*.dsc | sort -V | tail -1)" libxml2-src >/dev/null
  fi
  cmake -S libxml2-src -B libxml2-build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF \
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_HTTP=OFF \
    -DLIBXML2_WITH_FTP=OFF -DCMAKE_C_FLAGS="-ffile-prefix-map=$work/=" >/dev/null
  cmake --build libxml2-build >/dev/null && cmake --install libxml2-build >/dev/null
fi
mkdir -p "$prefix/include" && cp -r /usr/include/toml++ "$prefix/include/"
cp /usr/$host/lib/zlib1.dll "$prefix/bin/" 2>/dev/null || cp /usr/$host/bin/zlib1.dll "$prefix/bin/"
echo "Windows libraries in $prefix"
mkdir -p "$(dirname "$stamp")" && echo "$recipe" >"$stamp"
