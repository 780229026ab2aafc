# Closed standard descriptors at start.
# A closed descriptor at start would be taken by the first file the shell opens.

#### output closed: a redirection does not take its place
## closed: 1
echo one > f
echo two
## after f: one

#### error closed: a pipe end is not held as standard error
## closed: 2
yes | head -1
echo $?
## STDOUT:
y
0
## END

#### error closed: a program's message goes nowhere
## closed: 2
ls /nowhere
echo $?
## stdout: 2

#### input closed: it reads as empty
## closed: 0
echo never
## status: 0

#### output and error closed
## closed: 1 2
echo one > f
ls /nowhere
echo two
## after f: one

# Inherited ignored signals reach programs.
# Programs get what the shell was started with, but the keys at their default.

#### nohup: a hang-up stays ignored
## ignored: HUP
sh -c 'kill -HUP $$; echo survived'
## stdout: survived

#### a broken pipe stays ignored
## ignored: PIPE
sh -c 'trap - PIPE; kill -PIPE $$; echo survived'
## stdout: survived

#### the keys come back to their default
## ignored: INT QUIT
sh -c 'kill -INT $$'
echo $?
sh -c 'kill -QUIT $$'
echo $?
## STDOUT:
130
131
## END

#### a hang-up at its default ends the program
sh -c 'kill -HUP $$; echo survived'
echo $?
## stdout: 129

# A directory in path does not hide the program.

#### a directory named ls before the real one
## env: PATH=p:/usr/bin:/bin
## file p/ls/keep:
ls -d /
echo $?
## STDOUT:
/
0
## END

#### only a directory
## env: PATH=p
## file p/ls/keep:
ls -d /
echo $?
## stdout: 127
## stderr: ls: command not found

# A failed fork is reported.

#### alone
## preload: fail-fork
echo a > f
/bin/true
echo $?
## stdout: 1
## stderr: tindle: fork failed: Resource temporarily unavailable

#### in a pipeline
## preload: fail-fork
/bin/true | /bin/true
echo $?
## stdout: 1
## STDERR:
tindle: fork failed: Resource temporarily unavailable
tindle: fork failed: Resource temporarily unavailable
## END

#### the shell's own status
## preload: fail-fork
/bin/true
## stderr: tindle: fork failed: Resource temporarily unavailable
## status: 1

# A program that cannot be executed says why.
# The child tells why before it ends with 126, or 127 when the file is not there. Valgrind
# ends a program whose execve fails with 101, past the point where the child could say why.

#### a missing interpreter
## label: no-valgrind
## file x: #!/nowhere/sh
/bin/chmod +x x
./x
echo $?
## stdout: 127
## stderr: tindle: ./x: No such file or directory

#### not a program
## label: no-valgrind
## escapes
## file-n y: \x7fELF\x01
/bin/chmod +x y
./y
echo $?
## stdout: 126
## stderr: tindle: ./y: Exec format error

# A shell that stops for its own failure does not report success.
# A shell that stops halfway for a failure of its own never ends with 0.

#### the working directory is gone
mkdir w
cd w
rmdir ../w
echo never
## stderr: Error getcwd
## status: 1

#### no pipe can be made
## limit: nofile 4
true
cat /dev/null | cat
echo never
## stderr: tindle: pipe failed
## status: 1

#### a failing status is kept
## limit: nofile 4
sh -c 'exit 3'
cat /dev/null | cat
echo never
## stderr: tindle: pipe failed
## status: 3

#### end of input is no failure
true
## status: 0

# A builtins write error is reported.
# A built-in whose output refuses the bytes says so and fails; one whose output could not be
# opened (already reported) writes nothing more.

#### echo
## via: sh
printf 'echo hi\necho $? > status\n' | "$TINDLE" > /dev/full
cat status
## stdout: 1
## stderr: tindle: echo: write error: No space left on device

#### env
## via: sh
printf 'env\necho $? > status\n' | "$TINDLE" > /dev/full
cat status
## stdout: 1
## stderr: tindle: env: write error: No space left on device

#### pwd
## via: sh
printf 'pwd\necho $? > status\n' | "$TINDLE" > /dev/full
cat status
## stdout: 1
## stderr: tindle: pwd: write error: No space left on device

#### export's listing
## via: sh
printf 'export\necho $? > status\n' | "$TINDLE" > /dev/full
cat status
## stdout: 1
## stderr: tindle: export: write error: No space left on device

#### export's message
## via: sh
printf 'export 1A\necho $? > status\n' | "$TINDLE" > /dev/full
cat status
## stdout: 1
## stderr: tindle: export: write error: No space left on device

#### unset's message
## via: sh
printf 'unset 1A\necho $? > status\n' | "$TINDLE" > /dev/full
cat status
## stdout: 1
## stderr: tindle: unset: write error: No space left on device

#### the shell's own status
## via: sh
echo 'echo hi' | "$TINDLE" > /dev/full
echo $?
## stdout: 1
## stderr: tindle: echo: write error: No space left on device

# SIGPIPE ignored as the shell was started, and its reader gone.
#### a closed pipe
## via: sh
trap '' PIPE
printf 'sleep 0.3\necho hi\n' | "$TINDLE" | true
## stderr: tindle: echo: write error: Broken pipe

#### an output already reported: the failed redirection's 1
echo hi > /nodir/f
echo $?
## stdout: 1
## stderr: tindle: /nodir/f: Permission denied

# A fifo is opened once.
# Each input file is opened once: a FIFO's writer sees one reader, and nothing waits for a
# second writer.

#### the line's input
## fifo fifo: through the fifo
cat < fifo
echo after
## STDOUT:
through the fifo
after
## END

#### after a document
## fifo fifo: through the fifo
cat << E < fifo
doc
E
echo after
## STDOUT:
through the fifo
after
## END

#### replaced by a later input
## file f: from f
## fifo fifo: through the fifo
cat < fifo < f
echo after
## STDOUT:
from f
after
## END

# Programs that tell a pipe from a file.
# Small data reaches a program in a pipe, written before it starts; a memory file holds only
# what no pipe can.

#### tail -f after a built-in ends
echo hi | tail -f
## stdout: hi

#### tail -f on a document ends
tail -f << E
x
E
## stdout: x

#### a built-in's output
echo hi | sh -c 'if [ -p /dev/stdin ]; then echo pipe; elif [ -f /dev/stdin ]; then echo file; fi; cat > /dev/null'
## stdout: pipe

#### a document
sh -c 'if [ -p /dev/stdin ]; then echo pipe; elif [ -f /dev/stdin ]; then echo file; fi; cat > /dev/null' << E
doc
E
## stdout: pipe

# Nul bytes are dropped.
# As bash and dash do, NUL bytes are dropped as lines are read: kept, they cut a line short.

#### inside a word of a path
## escapes
## stdin: file pipe
## file d/keep:
## file d/sub/f:
rm -r d\0/sub
ls d
echo $?
## STDOUT:
keep
0
## END
## after d/keep:

#### inside quotes
## escapes
## stdin: file pipe
echo "x\0y"
## stdout: xy

#### in a document and its delimiter line
## escapes
## stdin: file pipe
cat << E
a\0b
\0
E\0
echo after
## STDOUT:
ab

after
## END
