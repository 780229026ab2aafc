# Run the pipeline inside with the lines redirections.

#### (cmd)
(echo hi)
## stdout: hi

#### (cmd) > tmp, as vim's :r !cmd sends it
(echo hi) > tmp
## after tmp: hi

#### (cmd) < in > out, as vim's :%!cmd sends it
## FILE in:
b
a
c
## END
(sort -r) < in > out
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

#### glued
## FILE in:
b
a
c
## END
(sort)<in>out
## AFTER in:
b
a
c
## END
## AFTER out:
a
b
c
## END

#### a pipeline inside
## FILE in:
b
a
c
## END
( sort | head -n 2 ) < in
## STDOUT:
a
b
## END

#### blanks before and after
## escapes
  ( echo a ) \x20
## stdout: a

#### the line keeps one input: the last anywhere
## file in: in
## file other: other
(cat < in) < other
## stdout: other

#### a here-document, and the line after it
(cat) << E
doc
E
echo after
## STDOUT:
doc
after
## END

#### groups in a group
## FILE in:
b
a
c
## END
((sort) > x) < in > y
## AFTER in:
b
a
c
## END
## after x:
## AFTER y:
a
b
c
## END

#### quoted parentheses inside
(echo ')' "(")
## stdout: ) (

#### an operator inside checks as usual
( | sort)
echo never
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2

#### a pipe at the end inside fails the syntax check, a redirection after the group or not
## file f: kept
(echo a |) > f
echo never
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2
## after f: kept

#### the same in an inner group
((echo a) |) > f
echo never
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2
## absent: f

# A group that is a command of a group's pipeline is part of the one group, as vim's filters
# send a command that holds one.

#### a group after a pipe
(echo a | (cat))
## stdout: a

#### a group before a pipe
((printf 'b\na\n') | sort)
## STDOUT:
a
b
## END

#### groups at every place, with their redirections
## file in: x
((cat) < in | ( tr x y | (tr y z) ) | (cat) > out)
## after in: x
## after out: z

#### an inner group's exit ends the one copy
## dir-marks
((exit 3) | echo a)
echo $?
## stdout: 3
## OK bash/dash why: the inner parentheses are taken away, not a second copy
## OK bash/dash STDOUT:
a
0
## END

# Run in a child copy of the shell.

#### cd inside stays inside
## dir-marks
(cd / | pwd)
pwd
## STDOUT:
/
@D
## END

#### export inside stays inside
## dir-marks
(export A=1 | env | grep ^A=)
echo A=$A
## STDOUT:
A=1
A=
## END

#### exit ends the group, not the shell
## dir-marks
(exit 3)
echo $?
## stdout: 3

#### the group's status
## dir-marks
(false)
## status: 1

#### a command not found
## dir-marks
(nosuch)
## stderr: nosuch: command not found
## status: 127

#### an output that cannot be opened
## dir-marks
(echo hi) > /no/such/dir/f
echo $?
## stdout: 1
## stderr: tindle: /no/such/dir/f: Permission denied

#### $? inside is the shell's last status
## dir-marks
false
(echo $?)
## stdout: 1

#### the program reads the line after, as without the parentheses
## stdin: pipe
## dir-marks
(sh -c 'read x; echo $x')
from input
echo after
## STDOUT:
from input
after
## END

# A parenthesis that opens no group stays ordinary.
# Only lines that failed before change: a '(' that opens no group is an ordinary character.

#### a word after the group
(echo a) b
## stderr: (echo: command not found
## status: 127

#### a pipe after the group
(echo a) | cat
## stderr: (echo: command not found

#### nothing inside
()
## stderr: (): command not found
## status: 127

#### blanks alone inside
( )
## stderr: (: command not found
## status: 127
## OK bash/dash why: nothing to run is no group: its parentheses are words, as in ()
## OK bash STDERR:
bash: line 1: syntax error near unexpected token `)'
bash: line 1: `( )'
## END
## OK dash stderr: dash: 1: Syntax error: ")" unexpected
## OK bash/dash status: 2

#### a group after a pipe outside a group
echo a | (cat)
## stderr: (cat): command not found
## status: 127
## OK bash/dash why: only a line that starts with ( is a group
## OK bash/dash stdout: a
## OK bash/dash stderr:
## OK bash/dash status: 0

#### not closed
(echo a
## stderr: (echo: command not found
## status: 127

#### quoted
'(echo' a)
## stderr: (echo: command not found
## status: 127

#### inside a word
echo (a)
## stdout: (a)
