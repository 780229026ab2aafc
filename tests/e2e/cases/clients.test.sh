# Make runs recipes and stops at a failure.

#### .POSIX: make passes -ec
## escapes
## shell-var: TINDLE
## FILE mk:
.POSIX:
all:
\techo one
\tfalse
\techo never
## END
make -s -f mk SHELL=$TINDLE
echo make $?
## STDOUT:
one
make 2
## END
## stderr: make: *** [mk:4: all] Error 1

#### a missing ./configure stops make
## escapes
## shell-var: TINDLE
## FILE mk:
all:
\t./configure
\techo never
## END
make -s -f mk SHELL=$TINDLE
echo make $?
## stdout: make 2
## STDERR:
tindle: ./configure: No such file or directory
make: *** [mk:2: all] Error 127
## END

# Vim filters through the shell.

#### :%!sort -r
## shell-var: SHELL
## FILE in:
b
a
c
## END
vim -u NONE -N -i NONE -es -c '%!sort -r' -c 'w! out' -c 'q!' in
echo vim $?
## stdout: vim 0
## AFTER in:
b
a
c
## END
## AFTER out:
c
b
a
## END

#### :r !cmd
## shell-var: SHELL
## file in: a
vim -u NONE -N -i NONE -es -c '$r !echo hello' -c 'w! out' -c 'q!' in
echo vim $?
## stdout: vim 0
## after in: a
## AFTER out:
a
hello
## END

#### :r !cmd | (cmd), a group inside vim's
## shell-var: SHELL
## file in: a
vim -u NONE -N -i NONE -es -c '$r !echo hello | (tr h j)' -c 'w! out' -c 'q!' in
echo vim $?
## stdout: vim 0
## after in: a
## AFTER out:
a
jello
## END

#### :r !cmd |, a pipe with nothing after it
## shell-var: SHELL
## file in: a
vim -u NONE -N -i NONE -es -c '$r !echo hello |' -c 'w! out' -c 'q!' in
echo vim $?
## stdout: vim 1
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## after in: a
## after out: a
