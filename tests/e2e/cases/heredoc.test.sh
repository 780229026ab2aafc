# Lines up to the delimiter go to the first command.

#### two lines, then the shell goes on
## stdin: file pipe
cat << EOF
a
b
EOF
echo after
## STDOUT:
a
b
after
## END

#### an empty document
## stdin: file pipe
cat << EOF
EOF
echo after
## stdout: after

#### an empty line stays an empty line
## stdin: file pipe
cat << EOF

a

EOF
echo after
## STDOUT:

a

after
## END

#### the lines are not run
## stdin: file pipe
cat << EOF
echo no
exit 3
EOF
echo after
## STDOUT:
echo no
exit 3
after
## END

#### $HOME and $? are kept as typed
## stdin: file pipe
cat << EOF
$HOME
'$HOME' "$?"
EOF
## STDOUT:
$HOME
'$HOME' "$?"
## END

#### blanks and tabs are kept
## escapes
## stdin: file pipe
cat << EOF
  a  b\t
EOF
## stdout:   a  b\t

#### through a pipeline
## stdin: file pipe
cat << EOF | wc -l
1
2
3
EOF
## stdout: 3

#### into an output file
## stdin: file pipe
cat << EOF > out
x
EOF
echo after
## stdout: after
## after out: x

#### a built-in ignores it
## stdin: file pipe
echo hi << EOF
x
EOF
echo after
## STDOUT:
hi
after
## END

#### the status before the document is kept
## stdin: file pipe
false
cat << EOF
$?
EOF
echo $?
## STDOUT:
$?
0
## END

# Only a line exactly the delimiter ends it.

#### a trailing blank or lower case is document text
## escapes
## stdin: file pipe
cat << EOF
EOF\x20
eof
EOF
echo after
## STDOUT:
EOF\x20
eof
after
## END

#### a leading blank or tab is document text
## escapes
## stdin: file pipe
cat << EOF
 EOF
\tEOF
EOF
## STDOUT:
 EOF
\tEOF
## END

#### a longer line is document text
## stdin: file pipe
cat << EOF
EOFX
XEOF
EOF
## STDOUT:
EOFX
XEOF
## END

#### quotes belong to the delimiter
## stdin: file pipe
cat << 'EOF'
EOF
'EOF'
echo after
## STDOUT:
EOF
after
## END

#### double quotes too
## stdin: file pipe
cat << "EOF"
EOF
'EOF'
"EOF"
## STDOUT:
EOF
'EOF'
## END

#### a quoted blank in the delimiter
## stdin: file pipe
cat << 'E F'
E F
'E F'
## stdout: E F

#### a delimiter is not expanded
## stdin: file pipe
cat << $X
a
$X
echo after
## STDOUT:
a
after
## END

# End of input ends the document early.

#### after a line end
## stdin: file pipe
cat << EOF
a
b
## STDOUT:
a
b
## END

#### the last line without a line end
## escapes
## stdin: file pipe
cat << EOF
a
b\c
## STDOUT:
a
b
## END

#### right after the operator
## stdin: file pipe
cat << EOF
## status: 0

#### the status is the command's
## stdin: file pipe
cat << EOF | wc -l
a
## stdout: 1

# Several inputs on a line.

#### both are read, A first; cat gets only B
## stdin: file pipe
cat << A << B
a
A
b
B
echo after
## STDOUT:
b
after
## END

#### B's delimiter inside A, A's inside B
## stdin: file pipe
cat << A << B
B
A
A
B
## stdout: A

#### a document replaced by a file is read in full
## stdin: file pipe
## file f: from f
cat << A < f
zzz
A
echo after
## STDOUT:
from f
after
## END

#### a file replaced by a document
## stdin: file pipe
## file f: from f
cat < f << A
x
A
## stdout: x

#### a document and an output file
## stdin: file pipe
cat << A > out << B
a
A
b
B
## after out: b
