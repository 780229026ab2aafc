# A rejected output redirection ends the shell.

#### > without a target
## binary: variant
echo a >
echo next
## stderr: tindle: >: must be followed by an outfile
## status: 2

#### >> before a pipe
## binary: variant
echo a >> | cat
echo next
## stderr: tindle: >>: must be followed by an outfile
## status: 2

#### after earlier lines
## binary: variant
echo first
false
echo a >
echo next
## stdout: first
## stderr: tindle: >: must be followed by an outfile
## status: 2

# Not a rejection: the line goes on without a usable output, and so does the shell.
#### a target that cannot be opened does not end it
## binary: variant
echo a > /no/such/dir/f
echo next
## stdout: next
## stderr: tindle: /no/such/dir/f: Permission denied

# A rejected input redirection ends the shell.

# Without an operand the readability test never runs: one line only.
#### < without an operand
## binary: variant
cat <
echo next
## stderr: tindle: <: must be followed by an infile
## status: 2

#### << before a pipe
## binary: variant
cat << | wc
echo next
## stderr: tindle: <<: must be followed by an infile
## status: 2

#### files made before the rejection stay
## binary: variant
## file out: old
echo a > out < missing
echo next
## STDERR:
tindle: missing: No such file or directory
tindle: <: must be followed by an infile
## END
## status: 2
## after out:

#### a here-document line is not rejected
## binary: variant
cat << EOF
x
EOF
echo next
## STDOUT:
x
next
## END

# A failed readability test writes a second line.

#### missing file
## binary: variant
cat < missing
echo next
## STDERR:
tindle: missing: No such file or directory
tindle: <: must be followed by an infile
## END
## status: 2

#### a directory
## binary: variant
cat < /tmp
echo next
## STDERR:
tindle: /tmp: Permission denied
tindle: <: must be followed by an infile
## END
## status: 2

#### a quoted name
## binary: variant
cat < 'no file'
## STDERR:
tindle: no file: No such file or directory
tindle: <: must be followed by an infile
## END
## status: 2

#### the second of two inputs
## binary: variant
## file a: a
cat < a < missing
## STDERR:
tindle: missing: No such file or directory
tindle: <: must be followed by an infile
## END
## status: 2

#### a readable file still works
## binary: variant
## file a: a
cat < a
echo next
## STDOUT:
a
next
## END

# The default build goes on.
# The same scripts against the default build: the line is dropped and the shell goes on.

#### output rejected
echo a >
echo $?
echo next
## STDOUT:
2
next
## END
## stderr: tindle: >: must be followed by an outfile

#### readability test failed: one line only
cat < missing
echo $?
## stdout: 2
## stderr: tindle: missing: No such file or directory

#### input without operand
cat <
echo next
## stdout: next
## stderr: tindle: <: must be followed by an infile
