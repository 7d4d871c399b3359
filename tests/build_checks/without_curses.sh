#!/bin/sh
# without_curses.sh PROGRAM: no curses library among the shared libraries
# the loader gives PROGRAM, its own and theirs (ldd), so it runs where no
# terminal library is installed.
libs=$(ldd "$1") || { echo "ldd cannot list the libraries of $1"; exit 1; }
# A list without the C library is no list: the check would pass unseen.
echo "$libs" | grep -q 'libc\.so' || { echo "no libc among the libraries of $1:"; echo "$libs"; exit 1; }
if echo "$libs" | grep -Ei 'curses|tinfo'; then
  echo "$1 needs a terminal library"
  exit 1
fi
exit 0
