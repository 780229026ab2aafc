# Output targets are created in order and the last wins.

#### > creates the file
echo hi > out
## after out: hi

#### > empties a longer file first
## FILE out:
old content
second line
## END
echo hi > out
## after out: hi

#### >> twice appends two lines
echo hi >> out
echo hi >> out
## AFTER out:
hi
hi
## END

#### >> keeps what was there
## file out: 0
echo hi >> out
## AFTER out:
0
hi
## END

#### last wins: the first stays empty
echo a > f1 > f2
## after f1:
## after f2: a

#### last wins: the first is emptied
## file f1: old
## file f2: old
echo a > f1 > f2
## after f1:
## after f2: a

#### last wins: an earlier >> does not truncate
## file f1: keep
echo a >> f1 > f2
## after f1: keep
## after f2: a

#### words after a redirection stay arguments
echo a > f1 b > f2
## after f1:
## after f2: a b

#### redirection first
> f echo a
## after f: a

#### the target gets the last command's output
echo a > f | cat
## after f: a

#### written next to the last command
echo a | cat > f
## after f: a

#### a program's output
/bin/echo a b > f
## after f: a b

#### > f alone creates the file and runs nothing
> f
## after f:

#### > f alone empties the file
## file f: old
> f
## after f:

# bash gives 0 here; the shell runs nothing and leaves the status alone.
#### > f alone leaves the status (bash: 0)
false
> f
echo $?
## stdout: 1
## after f:
## OK bash/dash stdout: 0

# Output operand is one word without its quotes and unexpanded.

#### single-quoted name with a blank
echo a > 'my file'
## after my file: a
## absent: my file

#### double-quoted name with a blank
echo a > "my file"
## after my file: a
## absent: my file

#### a quoted > is a name
echo a > '>'
## after >: a

#### a quoted | is a name
echo a > '|'
## after |: a

#### quotes inside the word
echo a > 'x'y
## after xy: a

#### $HOME is the name itself
echo a > $HOME
## after $HOME: a

#### a quoted > inside an argument
echo 'a > b' > f
## after f: a > b
## absent: b

#### a quoted > glued to words
echo a'>'b
## stdout: a>b
## absent: b

#### a quoted > word is an argument
echo '>' f
## stdout: > f
## absent: f

#### operators need no blanks
echo a>f
echo b>>f
cat<f
## STDOUT:
a
b
## END
## AFTER f:
a
b
## END

# bash says "No such file or directory"; the opening routine has one message for all.
#### an empty quoted name (bash: No such file)
echo a > ''
## stderr: tindle: : Permission denied
## status: 1
## OK bash stderr: bash: line 1: : No such file or directory
## OK dash stderr: dash: 1: cannot create : Directory nonexistent
## OK dash status: 2

# Output without a target rejects the line.

#### > at the end
echo a > f1 >
## stderr: tindle: >: must be followed by an outfile
## status: 2
## absent: f1

#### > before a pipe
echo a > | cat
## stderr: tindle: >: must be followed by an outfile
## status: 2

#### >> before <
echo a >> <
## stderr: tindle: >>: must be followed by an outfile
## status: 2

#### >> at the end
echo a >>
## stderr: tindle: >>: must be followed by an outfile
## status: 2

#### only the first is reported
echo a >> | cat >
## stderr: tindle: >>: must be followed by an outfile
## status: 2

#### the line does not run
echo a > f >
## stderr: tindle: >: must be followed by an outfile
## status: 2
## absent: f

#### the shell goes on with status 2
echo a >
echo $?
echo next
## STDOUT:
2
next
## END
## stderr: tindle: >: must be followed by an outfile

# The output stage comes first: the input redirection is never looked at.
#### output checked before input
cat < missing >
## stderr: tindle: >: must be followed by an outfile
## status: 2

# Output target that cannot be opened.

# A built-in still runs; its writes to the unusable output go nowhere, and the
# failed redirection gives 1, as in other shells.
#### missing directory
echo a > /no/such/dir/f
## stderr: tindle: /no/such/dir/f: Permission denied
## status: 1

#### a program is not started: status 1
true
/bin/echo a > /no/such/dir/f
echo $?
## stdout: 1
## stderr: tindle: /no/such/dir/f: Permission denied

#### after a failure too
false
true > /no/such/dir/f
echo $?
## stdout: 1
## stderr: tindle: /no/such/dir/f: Permission denied

#### a built-in
echo a > /no/such/dir/f
echo $?
## stdout: 1
## stderr: tindle: /no/such/dir/f: Permission denied

#### the last command of a pipeline
echo a | cat > /no/such/dir/f
echo $?
## stdout: 1
## stderr: tindle: /no/such/dir/f: Permission denied

#### a line of redirections alone
> /no/such/dir/f
echo $?
## stdout: 1
## stderr: tindle: /no/such/dir/f: Permission denied

#### and from a file
## file in: x
cat < in > /no/such/dir/f
echo $?
## stdout: 1
## stderr: tindle: /no/such/dir/f: Permission denied

#### the shell goes on
echo a > /no/such/dir/f
echo next
## stdout: next
## stderr: tindle: /no/such/dir/f: Permission denied

#### a directory as target
## file d/x: x
echo a > d
## stderr: tindle: d: Permission denied
## status: 1
## after d/x: x

#### a later target takes over
echo a > /no/such/dir/f > g
## stderr: tindle: /no/such/dir/f: Permission denied
## after g: a

#### an earlier target is made but gets nothing
echo a > g > /no/such/dir/f
## stderr: tindle: /no/such/dir/f: Permission denied
## status: 1
## after g:

#### the quotes are not in the message
echo a > '/no/such/dir/f'
## stderr: tindle: /no/such/dir/f: Permission denied
## status: 1

# Input from files.

#### < feeds the first command
## FILE in:
line one
line two
## END
cat < in
## STDOUT:
line one
line two
## END

#### redirection first
## file in: x
< in cat
## stdout: x

#### the last of two wins
## file a: a
## file b: b
cat < a < b
## stdout: b

#### the first command reads the last input
## file f1: 1
## FILE f2:
1
2
3
## END
cat < f1 | wc -l < f2
## stdout: 3

#### single-quoted name with a blank
## file my file: mine
cat < 'my file'
## stdout: mine

#### $HOME is the name itself
## file $HOME: literal
cat < $HOME
## stdout: literal

#### both directions
## file in: x
cat < in > out
## after out: x

# Input that cannot be read rejects the line.

#### missing file
cat < missing
## stderr: tindle: missing: No such file or directory
## status: 2

#### the shell goes on and $? is 2
cat < missing
echo $?
echo next
## STDOUT:
2
next
## END
## stderr: tindle: missing: No such file or directory

#### the message names the file without quotes
cat < 'no file'
## stderr: tindle: no file: No such file or directory
## status: 2

#### a directory
cat < /tmp
## stderr: tindle: /tmp: Permission denied
## status: 2

#### a directory of the scratch dir
## file d/x: x
cat < d
echo $?
## stdout: 2
## stderr: tindle: d: Permission denied

#### the first of two missing
cat < m1 < m2
## stderr: tindle: m1: No such file or directory
## status: 2

#### the second of two
## file a: a
cat < a < missing
## stderr: tindle: missing: No such file or directory
## status: 2

#### missing before a good one
## file a: a
cat < missing < a
## stderr: tindle: missing: No such file or directory
## status: 2

#### in the second command
echo a | cat < missing
## stderr: tindle: missing: No such file or directory
## status: 2

# Input without an operand rejects the line.

#### < at the end
cat <
## stderr: tindle: <: must be followed by an infile
## status: 2

#### < before a pipe
cat < | wc
## stderr: tindle: <: must be followed by an infile
## status: 2

#### << before a pipe
cat << | wc
## stderr: tindle: <<: must be followed by an infile
## status: 2

#### << at the end
cat <<
## stderr: tindle: <<: must be followed by an infile
## status: 2

#### the shell goes on with status 2
cat < | wc
echo $?
## stdout: 2
## stderr: tindle: <: must be followed by an infile

# One walk from the left, file tests included: the first offender is the only one told.
#### a missing file before it is told instead
cat < missing <
## stderr: tindle: missing: No such file or directory
## status: 2

#### after a good file
## file a: a
cat < a <
## stderr: tindle: <: must be followed by an infile
## status: 2

# Files made before a rejection stay.

#### out is created, stays empty
echo a > out < missing
## stderr: tindle: missing: No such file or directory
## status: 2
## after out:

#### out is emptied
## file out: old
echo a > out < missing
## stderr: tindle: missing: No such file or directory
## status: 2
## after out:

#### >> leaves the file as it was
## file out: old
echo a >> out < missing
## stderr: tindle: missing: No such file or directory
## status: 2
## after out: old

#### written after the input
cat < missing > out
## stderr: tindle: missing: No such file or directory
## status: 2
## after out:

#### input without operand
echo a > out <
## stderr: tindle: <: must be followed by an infile
## status: 2
## after out:

# Rejected line drops its documents.
# The lines of a document are never commands: a line rejected before its documents were
# read still reads them, and drops them (bash reads them before it finds the fault).

#### by the input check
cat << EOF < missing
body
EOF
echo after $?
## stdout: after 2
## stderr: tindle: missing: No such file or directory

#### by the output check
cat << EOF >
body
EOF
echo after $?
## stdout: after 2
## stderr: tindle: >: must be followed by an outfile

#### every document of the line
cat << A << B < missing
a
A
b
B
echo after
## stdout: after
## stderr: tindle: missing: No such file or directory

#### up to the end of input
cat << EOF < missing
body
## stderr: tindle: missing: No such file or directory
## status: 2
