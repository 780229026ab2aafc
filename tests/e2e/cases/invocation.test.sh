# Text given with -c.

#### several lines
## escapes
## args: -c 'echo a\necho b'
## STDOUT:
a
b
## END

#### a here-document takes its lines from the text
## escapes
## args: -c 'cat << E\nx\ny\nE\necho after\n'
## STDOUT:
x
y
after
## END

#### exit 3
## escapes
## args: -c 'exit 3\necho never'
## status: 3

#### the status of the last line
## args: -c false
## status: 1

#### standard input stays free for the programs
## args: -c cat
from stdin
## stdout: from stdin

#### a program reads standard input, not the text
## escapes
## args: -c "sh -c 'read x; echo got $x'\necho after"
one
## STDOUT:
got one
after
## END

#### an empty line ends the text as it ends a script
## escapes
## args: -c 'echo a\n\necho b'
## stdout: a
## status: 2

#### an empty text
## args: -c ''
## status: 0

#### arguments after the text are ignored
## args: -c 'echo a' x -y
## stdout: a

# Script file.

#### its lines
## args: s
## file s: echo from file
## stdout: from file

#### a first #! line is skipped
## args: s
## FILE s:
#!/usr/bin/env tindle
echo hi
## END
## stdout: hi

#### a first line without #! runs
## args: s
## file s: echo first
## stdout: first

#### a program reads standard input, not the script
## args: s
## FILE s:
cat
echo after
## END
from stdin
## STDOUT:
from stdin
after
## END

#### a here-document takes its lines from the script
## args: s
## FILE s:
cat << E
doc
E
## END
## stdout: doc

#### the script's status
## args: s
## file s: exit 4
## status: 4

#### arguments after the file are ignored
## args: s a -b
## file s: echo from file
## stdout: from file

#### -- before the file
## args: -- -s
## file -s: echo from file
## stdout: from file

#### - is standard input
## args: -
echo from stdin
## stdout: from stdin

#### a missing file
## args: nofile
## stderr: tindle: nofile: No such file or directory
## status: 127

#### a file through a file: the path leads nowhere, as a command through one does
## args: f/x
## file f: text
## stderr: tindle: f/x: Not a directory
## status: 127
## OK bash stderr: bash: f/x: Not a directory
## OK dash stderr: dash: 0: cannot open f/x: No such file
## OK bash status: 126
## OK dash status: 2

#### a directory
## args: d
## file d/keep:
## stderr: tindle: d: Is a directory
## status: 126

# Help version and unknown options.

#### a + option is no option: it names a file
## args: +e
## stderr: tindle: +e: No such file or directory
## status: 127

# Options alone and in clusters.
# The options that programs starting a shell pass: script -i, make -ec, tmux and login "-tindle".

#### -e ends after the first failing line, with its status
## args: -e
echo a
false
echo b
## stdout: a
## status: 1

#### -o errexit is -e
## args: -o errexit
echo a
false
echo b
## stdout: a
## status: 1

#### -ec, as make passes under .POSIX
## escapes
## args: -ec 'echo a\nfalse\necho b'
## stdout: a
## status: 1

#### -ce is the same
## escapes
## args: -ce 'echo a\nfalse\necho b'
## stdout: a
## status: 1

#### -e -c apart
## escapes
## args: -e -c 'echo a\nfalse\necho b'
## stdout: a
## status: 1

#### -e: a command not found
## args: -e
nosuch
echo b
## stderr: nosuch: command not found
## status: 127

#### -e: a missing path
## args: -e
./configure
echo b
## stderr: tindle: ./configure: No such file or directory
## status: 127

#### -e: a line rejected by a redirection check
## args: -e
cat < missing
echo b
## stderr: tindle: missing: No such file or directory
## status: 2

#### -e: an output that cannot be opened
## args: -e
echo a > /no/such/dir/f
echo b
## stderr: tindle: /no/such/dir/f: Permission denied
## status: 1

#### -e: only the last command of a pipeline counts
## args: -e
false | true
echo b
## stdout: b

#### -e: a script that does not fail runs to its end
## args: -e
echo a
true
echo b
## STDOUT:
a
b
## END

#### -e with a FILE
## args: -e s
## FILE s:
echo a
false
echo b
## END
## stdout: a
## status: 1

#### -x writes the words after + before each command
## escapes
## args: -x
echo a 'b c' "" | cat > f
export X=1
$X
## STDERR:
+ echo a 'b c' ''
+ cat
+ export X=1
+ 1
1: command not found
## END
## status: 127
## after f: a b c\x20

#### -x quotes as bash does
## escapes
## args: -x
echo "it's" '$H' a=b '~' x~ '#x' x# '|' tab\tx
## stdout: it's $H a=b ~ x~ #x x# | tab\tx
## stderr: + echo 'it'\\''s' '$H' a=b '~' x~ '#x' x# '|' 'tab\tx'

#### -x writes control bytes as $'...' escapes
## escapes
## args: -xc "true 'a\eb\x01c\r'"
## stderr: + true $'a\\Eb\\001c\\r'

#### -x: a command with no words writes nothing
## args: -x
> f
## after f:

#### -o xtrace is -x
## args: -o xtrace
true
## stderr: + true

#### -ex: the trace, then the end
## args: -ex
echo a
false
echo b
## stdout: a
## STDERR:
+ echo a
+ false
## END
## status: 1

#### -v writes each line as it is read, documents too
## args: -v
echo a
cat << E
doc
E
## STDOUT:
a
doc
## END
## STDERR:
echo a
cat << E
doc
E
## END

#### -o verbose is -v
## args: -o verbose
true
## stderr: true

#### -vx: the line, then the command
## args: -vx
echo a
## stdout: a
## STDERR:
echo a
+ echo a
## END

#### -s reads standard input; what follows is ignored
## args: -s s
## file s: echo from file
echo from stdin
## stdout: from stdin

#### -l: a login shell reads no file
## args: -l
echo a
## stdout: a

#### --login
## args: --login
echo a
## stdout: a

#### -lc
## args: -lc 'echo a'
## stdout: a

#### started as -tindle, as login and tmux start it
## argv0: -tindle
echo a
## stdout: a

#### -ic runs the text
## args: -ic 'echo a'
## stdout: a

# Interactive without a terminal prompts on standard error.
# bash shows its prompts on standard error when -i is given without a terminal: so does tindle.
# At the end of the input a line end follows the last prompt, as dash writes one.

#### the prompt before each line, and before each document line
## escapes
## args: -i
## dir-marks
echo a
cat << E
doc
E
## STDOUT:
a
doc
## END
## stderr-n: @D$ @D$ > > @D$ \n

#### the prompt follows cd
## escapes
## args: -i
## dir-marks
cd /
## stderr-n: @D$ /$ \n

#### -i with a text: no prompt
## args: -ic 'echo a'
## dir-marks
## stdout: a

#### -i with a FILE: no prompt
## args: -i s
## dir-marks
## file s: echo a
## stdout: a
