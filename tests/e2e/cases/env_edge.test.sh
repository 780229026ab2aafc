# Key given twice.
# Of a key given twice, the later string stands first: it is the one found and changed
# (bash keeps only the later one); unset takes both away, so that no program is handed the
# earlier one.

#### the later value is found
## clear-env
## env: PATH=/usr/bin:/bin
## env: X=1
## env: X=2
echo $X
## stdout: 2

#### env lists both, the later first
## clear-env
## env: PATH=/usr/bin:/bin
## env: X=1
## env: X=2
env
## STDOUT:
PATH=/usr/bin:/bin
X=2
X=1
## END

#### a program gets both, the later first
## clear-env
## env: PATH=/usr/bin:/bin
## env: X=1
## env: X=2
/usr/bin/env
## STDOUT:
PATH=/usr/bin:/bin
X=2
X=1
## END

#### unset removes both
## clear-env
## env: PATH=/usr/bin:/bin
## env: X=1
## env: X=2
unset X
echo x$X
env
/usr/bin/env
## STDOUT:
x
PATH=/usr/bin:/bin
PATH=/usr/bin:/bin
## END

#### unset twice is the same
## clear-env
## env: PATH=/usr/bin:/bin
## env: X=1
## env: X=2
unset X
unset X
echo x$X
env
## STDOUT:
x
PATH=/usr/bin:/bin
## END

#### export changes only the later
## clear-env
## env: PATH=/usr/bin:/bin
## env: X=1
## env: X=2
export X=3
env
## STDOUT:
PATH=/usr/bin:/bin
X=3
X=1
## END

#### the later PATH is searched
## clear-env
## env: PATH=/nowhere
## env: PATH=/usr/bin:/bin
ls -d /
## stdout: /

#### the earlier PATH is not
## clear-env
## env: PATH=/usr/bin:/bin
## env: PATH=/nowhere
ls -d /
## stderr: ls: command not found
## status: 127

# String without equals is skipped.
# Strings without '=' are skipped; the others are taken as usual.

#### env
## clear-env
## env: B=2
## env: NOEQ
## env: PATH=/usr/bin:/bin
## env: A=1
## env: ALSO_NO_EQUALS
env
## STDOUT:
A=1
B=2
PATH=/usr/bin:/bin
## END

#### a program
## clear-env
## env: B=2
## env: NOEQ
## env: PATH=/usr/bin:/bin
## env: A=1
## env: ALSO_NO_EQUALS
/usr/bin/env
## STDOUT:
A=1
B=2
PATH=/usr/bin:/bin
## END

#### no such variable
## clear-env
## env: B=2
## env: NOEQ
## env: PATH=/usr/bin:/bin
## env: A=1
## env: ALSO_NO_EQUALS
echo x$NOEQ $A$B
## stdout: x 12

#### nothing to unset
## clear-env
## env: B=2
## env: NOEQ
## env: PATH=/usr/bin:/bin
## env: A=1
## env: ALSO_NO_EQUALS
unset NOEQ
echo $?
env | wc -l
## STDOUT:
0
3
## END

#### only such strings
## clear-env
## env: NOEQ
env
echo x$NOEQ
## stdout: x

# Unusual keys.
# Keys are taken as written, whatever they hold; a byte of 128 or more sorts before
# everything, the empty key included. `$1A` and `$A-B` name those keys (bash reads `$1`
# and `$A`), and unset takes them without a complaint.

#### env
## escapes
## clear-env
## env: A-B=y
## env: 1A=x
## env: A=b=c
## env: =x
## env: \xe9=hi
## env: E=
## env: PATH=/usr/bin:/bin
env
## STDOUT:
\xe9=hi
=x
1A=x
A=b=c
A-B=y
E=
PATH=/usr/bin:/bin
## END

#### a program
## escapes
## clear-env
## env: A-B=y
## env: 1A=x
## env: A=b=c
## env: =x
## env: \xe9=hi
## env: E=
## env: PATH=/usr/bin:/bin
/usr/bin/env
## STDOUT:
\xe9=hi
=x
1A=x
A=b=c
A-B=y
E=
PATH=/usr/bin:/bin
## END

#### values
## escapes
## clear-env
## env: A-B=y
## env: 1A=x
## env: A=b=c
## env: =x
## env: \xe9=hi
## env: E=
## env: PATH=/usr/bin:/bin
echo $A $A-B $1A x$E
## stdout: b=c y x x

#### unset
## escapes
## clear-env
## env: A-B=y
## env: 1A=x
## env: A=b=c
## env: =x
## env: \xe9=hi
## env: E=
## env: PATH=/usr/bin:/bin
unset 1A A-B
echo $?
env
## STDOUT:
0
\xe9=hi
=x
A=b=c
E=
PATH=/usr/bin:/bin
## END

# Empty environment.

#### env prints nothing
## clear-env
env
## status: 0

#### export prints nothing
## clear-env
export
## status: 0

# bash would fall back on a default PATH.
#### no PATH: nothing is found
## clear-env
ls
## stderr: ls: command not found
## status: 127

#### a path still runs, with an empty table
## clear-env
/usr/bin/env
echo $?
## stdout: 0

#### no variable has a value
## clear-env
echo x$PATH$HOME
## stdout: x

#### no HOME for cd
## clear-env
cd
echo $?
## stdout: 1
## stderr-n: cd: HOME not set

#### export fills it
## clear-env
export A=1
env
/usr/bin/env
## STDOUT:
A=1
A=1
## END
